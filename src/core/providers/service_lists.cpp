/*
 * Fetches and reads the model lists of OpenRouter and OpenAI, and an OpenRouter key's remaining
 * credit. fetch_live_models and fetch_key_credit build a client with tightened limits through
 * list_client and GET one URL through fetch, which turns transport failures and any status other
 * than 200 into ServiceListError. They then hand the body to a parser that returns either a value
 * or a fault text. The fetch functions wrap that fault into a ServiceListError naming what was
 * asked for; the parsers themselves never touch the network.
 */
#include "core/providers/service_lists.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/providers/openrouter_service.h"
#include "core/text/json_values.h"

namespace orvanta {

namespace {

// True only when `member` is an array holding a string equal to `value`. A missing member, a
// non-array or non-string items give false, so a malformed architecture simply does not hold
// "image".
bool holds(const Json& object, const char* member, std::string_view value) {
    const auto list = object.find(member);
    if (list == object.end() || !list->is_array()) {
        return false;
    }
    return std::any_of(list->begin(), list->end(), [&](const Json& item) {
        return item.is_string() && item.get_ref<const std::string&>() == value;
    });
}

// A price the list states as a string of dollars ("0.04"); nothing for zero, a blank or
// anything that is not a plain amount.
std::optional<double> dollars(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    double amount = 0;
    // from_chars must consume the whole text: "0.04" gives 0.04, while "0.04 " or "$0.04" stop
    // early and are refused, as is any amount over 1000.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(amount) ||
        amount <= 0 || amount > 1000) {
        return std::nullopt;
    }
    return amount;
}

// Refuses empty identifiers, those over 200 bytes and any holding a space, a control byte or DEL;
// bytes above 0x7F pass.
bool usable_id(const std::string& id) {
    return !id.empty() && id.size() <= 200 && std::none_of(id.begin(), id.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
    });
}

// The `data` list of a list answer, or the fault.
std::variant<const Json*, std::string> data_list(const std::optional<Json>& document) {
    if (!document || !document->is_object()) {
        return std::string("the answer is not a JSON object.");
    }
    const auto data = document->find("data");
    if (data == document->end() || !data->is_array()) {
        return std::string("the answer has no \"data\" list.");
    }
    // This cap counts raw entries before any filtering and is looser than the image-model cap in
    // finished, since entries that are not image models are dropped later.
    if (data->size() > 20 * MAX_LIVE_MODELS) {
        return std::string("the answer lists more models than a service has.");
    }
    return &*data;
}

// Checks the filtered result, which must hold between one and MAX_LIVE_MODELS models.
std::variant<LiveModelList, std::string> finished(LiveModelList list) {
    if (list.models.empty()) {
        // An empty list would mark every model as no longer offered; a list that names no
        // image model at all is more likely one whose shape has changed.
        return std::string("the answer names no image model.");
    }
    if (list.models.size() > MAX_LIVE_MODELS) {
        return std::string("the answer lists more image models than a service has.");
    }
    return list;
}

// Narrows the caller's settings for list requests. A 180-second limit becomes 20 seconds, and a
// limit of zero stays zero after min, so it is then replaced by LIST_TIME_LIMIT. The answer size
// and the whole exchange are capped as well.
HttpClient list_client(ConnectionSettings connection) {
    connection.time_limit =
        std::min<std::chrono::milliseconds>(connection.time_limit, LIST_TIME_LIMIT);
    if (connection.time_limit.count() <= 0) {
        connection.time_limit = LIST_TIME_LIMIT;
    }
    connection.answer_time_limit = std::nullopt;
    connection.max_answer_bytes = std::min(connection.max_answer_bytes, MAX_LIST_ANSWER_BYTES);
    connection.exchange_time_limit = std::min<std::chrono::milliseconds>(
        connection.exchange_time_limit, LIST_EXCHANGE_TIME_LIMIT);
    return HttpClient(std::move(connection));
}

// Without a key no Authorization header is sent, which OpenRouter's public model list allows; the
// referer and title headers are always added.
HttpHeaders key_headers(const std::string& api_key) {
    HttpHeaders headers;
    if (!api_key.empty()) {
        headers.emplace_back("Authorization", "Bearer " + api_key);
    }
    headers.emplace_back("HTTP-Referer", std::string(openrouter_service::APP_HOME_PAGE));
    headers.emplace_back("X-Title", std::string(openrouter_service::APP_TITLE));
    return headers;
}

// The body of a successful answer; anything else is a ServiceListError naming `what`.
std::string fetch(const HttpClient& client, const std::string& url, const HttpHeaders& headers,
                  const std::string& what) {
    HttpResponse response;
    // Only these two exception types become ServiceListError; any other exception from the client
    // passes through unchanged.
    try {
        response = client.get(url, headers);
    } catch (const TransportError& error) {
        throw ServiceListError(what + " could not be fetched: " + error.what());
    } catch (const RequestRefusedError&) {
        throw ServiceListError(what + " could not be asked for: the API key cannot be sent.");
    }
    // 401 and 403 point at the key. Any other status except 200, including other 2xx codes, is a
    // plain fetch failure.
    if (response.status_code == 401 || response.status_code == 403) {
        throw ServiceListError(what + " was refused (HTTP " + std::to_string(response.status_code) +
                               "): check the API key.");
    }
    if (response.status_code != 200) {
        throw ServiceListError(what + " could not be fetched: HTTP " +
                               std::to_string(response.status_code) + ".");
    }
    return std::move(response.body);
}

}  // namespace

// A prefix test: "gpt-image-1" and "dall-e-3" match, "gpt-4o" does not.
bool is_openai_image_model(std::string_view id) {
    return id.starts_with("gpt-image-") || id.starts_with("chatgpt-image-") ||
           id.starts_with("dall-e-");
}

namespace {

// The models of a list answer whose `data` entries `read` turns into models (nothing for an
// entry that is no image model or cannot be read), or why the answer is no such list.
template <class ReadEntry>
std::variant<LiveModelList, std::string> parse_model_list(
    std::string_view body, std::chrono::system_clock::time_point fetched_at, ReadEntry read) {
    // Held here: the list points into it.
    const std::optional<Json> document = parse_json_body(body);
    const auto data = data_list(document);
    if (const auto* fault = std::get_if<std::string>(&data)) {
        return *fault;
    }
    LiveModelList list{fetched_at, {}};
    // Entries that are not objects, or whose id is missing, not a string or not usable, are
    // skipped silently. `read` decides for the rest, so one bad entry never rejects the whole
    // list.
    for (const Json& entry : *std::get<const Json*>(data)) {
        if (!entry.is_object()) {
            continue;
        }
        const auto id = entry.find("id");
        if (id == entry.end() || !id->is_string() || !usable_id(id->get<std::string>())) {
            continue;
        }
        if (std::optional<LiveModel> model = read(entry, id->get<std::string>())) {
            list.models.push_back(std::move(*model));
        }
    }
    // The count is checked only after filtering, so an answer of nothing but non-image entries
    // fails with "names no image model".
    return finished(std::move(list));
}

// An entry counts only when architecture.output_modalities holds "image"; name, inputs and price
// are all optional.
std::optional<LiveModel> read_openrouter_entry(const Json& entry, std::string id) {
    const auto architecture = entry.find("architecture");
    if (architecture == entry.end() || !architecture->is_object() ||
        !holds(*architecture, "output_modalities", "image")) {
        return std::nullopt;
    }
    LiveModel model;
    model.id = std::move(id);
    if (const auto name = entry.find("name"); name != entry.end() && name->is_string()) {
        // Names are cut to their first 120 bytes.
        model.name = name->get<std::string>().substr(0, 120);
    }
    // takes_images stays unset when input_modalities is absent and becomes false when it is
    // present without "image", so "unknown" and "no" stay distinct.
    if (architecture->contains("input_modalities")) {
        model.takes_images = holds(*architecture, "input_modalities", "image");
    }
    if (const auto pricing = entry.find("pricing");
        pricing != entry.end() && pricing->is_object()) {
        // Image output is mostly priced per token; only a price per request is a price per
        // image as it stands (one image per request).
        if (const auto request = pricing->find("request"); request != pricing->end()) {
            // A request price of "0", a blank or unreadable text leaves the price unset rather
            // than zero.
            model.price_per_image_usd = dollars(*request);
        }
    }
    return model;
}

std::optional<LiveModel> read_openai_entry(const Json&, std::string id) {
    // The entry's other fields are not read; only the id decides.
    if (!is_openai_image_model(id)) {
        return std::nullopt;
    }
    // OpenAI's list says nothing of names, inputs or prices.
    return LiveModel{std::move(id), {}, std::nullopt, std::nullopt};
}

}  // namespace

std::variant<LiveModelList, std::string> parse_openrouter_models(
    std::string_view body, std::chrono::system_clock::time_point fetched_at) {
    return parse_model_list(body, fetched_at, read_openrouter_entry);
}

std::variant<LiveModelList, std::string> parse_openai_models(
    std::string_view body, std::chrono::system_clock::time_point fetched_at) {
    return parse_model_list(body, fetched_at, read_openai_entry);
}

LiveModelList fetch_live_models(const std::string& service, const std::string& api_key,
                                const ConnectionSettings& connection) {
    const HttpClient client = list_client(connection);
    // Any service name other than exactly "OpenAI" is handled as OpenRouter, including "openai" in
    // another case.
    const bool openai = service == "OpenAI";
    const std::string what = "The " + service + " model list";
    // OpenAI's list needs the key, so an empty key fails before any request is made.
    if (openai && api_key.empty()) {
        throw ServiceListError(what + " needs an API key.");
    }
    // The OpenRouter URL adds "?output_modalities=image" after "/api/v1/models", so the service
    // filters as well. read_openrouter_entry still checks each entry.
    const std::string url = openai ? connection.base_url + std::string(OPENAI_MODELS_PATH)
                                   : connection.base_url + std::string(OPENROUTER_MODELS_PATH) +
                                         std::string(OPENROUTER_MODELS_QUERY);
    const HttpHeaders headers =
        openai ? HttpHeaders{{"Authorization", "Bearer " + api_key}} : key_headers(api_key);
    const std::string body = fetch(client, url, headers, what);
    // The time stamped onto the list is taken after the body has arrived.
    const auto now = std::chrono::system_clock::now();
    auto parsed = openai ? parse_openai_models(body, now) : parse_openrouter_models(body, now);
    if (auto* fault = std::get_if<std::string>(&parsed)) {
        throw ServiceListError(what + " was not usable: " + *fault);
    }
    return std::get<LiveModelList>(std::move(parsed));
}

std::variant<KeyCredit, std::string> parse_key_credit(std::string_view body) {
    const std::optional<Json> document = parse_json_body(body);
    if (!document || !document->is_object()) {
        return std::string("the answer is not a JSON object.");
    }
    const auto data = document->find("data");
    if (data == document->end() || !data->is_object()) {
        return std::string("the answer has no \"data\" object.");
    }
    const auto remaining = data->find("limit_remaining");
    // A missing or null limit_remaining means the key has no spending limit, returned as an empty
    // KeyCredit.
    if (remaining == data->end() || remaining->is_null()) {
        return KeyCredit{};
    }
    if (!remaining->is_number() || !std::isfinite(remaining->get<double>())) {
        return std::string("\"limit_remaining\" is not an amount.");
    }
    // A negative remainder such as -0.5 is reported as 0.
    return KeyCredit{std::max(0.0, remaining->get<double>())};
}

KeyCredit fetch_key_credit(const std::string& api_key, const ConnectionSettings& connection) {
    const std::string what = "The key's remaining credit";
    // The credit belongs to a key, so an empty key fails without a request.
    if (api_key.empty()) {
        throw ServiceListError(what + " needs an API key.");
    }
    const std::string body =
        fetch(list_client(connection), connection.base_url + std::string(OPENROUTER_KEY_PATH),
              key_headers(api_key), what);
    auto parsed = parse_key_credit(body);
    if (auto* fault = std::get_if<std::string>(&parsed)) {
        throw ServiceListError(what + " was not usable: " + *fault);
    }
    return std::get<KeyCredit>(parsed);
}

}  // namespace orvanta
