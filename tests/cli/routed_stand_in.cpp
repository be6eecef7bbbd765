#include "routed_stand_in.h"

#include <chrono>

#include "core/providers/adapters/openrouter.h"
#include "support/test_data.h"

namespace orvanta::test {

RoutedStandIn::RoutedStandIn() {
    ProviderAdapter adapter;
    adapter.IMPLEMENTED = true;
    // The lambda captures this, so the registry entry is usable only while this object lives.
    adapter.generate_image = [this](const std::string& prompt,
                                    const std::filesystem::path& output_path,
                                    const std::string& model, const std::string& aspect_ratio,
                                    const std::string& style, const std::string& api_key) {
        if (before_request) {
            before_request(prompt);
        }
        ConnectionSettings connection = server.connection(std::chrono::seconds(10));
        // Appending the prompt to the base URL gives each prompt its own path; prompt "p3", for
        // example, posts to /p3/api/v1/images.
        connection.base_url += "/" + prompt;
        try {
            providers::openrouter::generate_image(prompt, output_path, model, aspect_ratio, style,
                                                  api_key, connection);
        } catch (...) {
            if (after_request) {
                after_request(prompt);
            }
            throw;
        }
        if (after_request) {
            after_request(prompt);
        }
    };
    registry.emplace("OpenRouter", std::move(adapter));
}

std::vector<std::string> RoutedStandIn::prompts(int count) {
    std::vector<std::string> list;
    for (int k = 1; k <= count; ++k) {
        list.push_back("p" + std::to_string(k));
    }
    return list;
}

std::string RoutedStandIn::prompt_file_text(int count) {
    std::string text;
    for (const auto& prompt : prompts(count)) {
        text += prompt + "\n\n";
    }
    return text;
}

std::string RoutedStandIn::images_path(const std::string& prompt) {
    return "/" + prompt + "/api/v1/images";
}

std::string RoutedStandIn::image_for(const std::string& prompt) {
    // Takes the number after the leading "p", so "p3" gives fake_png(1111). stoul throws on a
    // prompt without digits after its first character.
    return fake_png(1000 + 37 * std::stoul(prompt.substr(1)));
}

void RoutedStandIn::answer_images(int count, std::optional<double> cost_usd) {
    for (const auto& prompt : prompts(count)) {
        Json answer{{"data", {{{"b64_json", base64_encode(image_for(prompt))}}}}};
        if (cost_usd) {
            answer["usage"] = {{"cost", *cost_usd}};
        }
        server.set_default(images_path(prompt), ScriptedAnswer::json(answer));
    }
}

void RoutedStandIn::answer_error(const std::string& prompt, int status,
                                 const std::string& message) {
    server.set_default(images_path(prompt),
                       ScriptedAnswer::json({{"error", {{"message", message}}}}, status));
}

int RoutedStandIn::requests_for(const std::string& prompt) const {
    return static_cast<int>(server.requests_to(images_path(prompt)).size());
}

int RoutedStandIn::request_count() const {
    return static_cast<int>(server.requests().size());
}

void ArrivalGate::arrive() {
    std::unique_lock lock(_mutex);
    // Callers beyond the count return at once and leave the count unchanged.
    if (_arrived >= _count) {
        return;
    }
    ++_arrived;
    _changed.notify_all();
    // Every arrival wakes the waiters, and each waiter keeps waiting until the last of the count
    // has arrived.
    _changed.wait(lock, [this] { return _arrived >= _count; });
}

void Latch::open() {
    const std::lock_guard lock(_mutex);
    _open = true;
    _changed.notify_all();
}

void Latch::wait() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _open; });
}

}  // namespace orvanta::test
