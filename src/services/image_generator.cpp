#include "services/image_generator.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "services/auth_messages.h"
#include "services/exceptions.h"
#include "services/file_naming.h"
#include "services/pack_metadata.h"
#include "services/project_service.h"
#include "text_encoding.h"
#include "unicode.h"

namespace orvanta {

namespace fs = std::filesystem;

std::string _prompt_preview(const std::string& prompt) {
    const std::string single_line = unicode::collapse_whitespace(prompt);
    if (unicode::code_point_length(single_line) <= PROMPT_PREVIEW_LENGTH) {
        return single_line;
    }
    return std::string(unicode::take_code_points(single_line, PROMPT_PREVIEW_LENGTH - 3)) + "...";
}

namespace {

constexpr int TOTAL_ATTEMPTS = MAX_GENERATION_RETRIES + 1;

void real_pause(int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

struct ImageRequest {
    const ProviderRegistry& registry;
    const PauseFunction& pause;
    const std::string& provider;
    const std::string& prompt;
    const fs::path& image_path;
    const std::string& model;
    const std::string& aspect_ratio;
    const std::string& style;
    const std::string& api_key;
    int prompt_index;
    int variation_index;
    const std::string& image_label;
    const StatusCallback& on_status;
};

// Thrown out of _generate_with_retries when all attempts failed with a retryable error.
struct ImageFailed {
    std::string error;
};

void _generate_with_retries(const ImageRequest& r) {
    const std::string where = "Prompt " + std::to_string(r.prompt_index) + " variation " +
                              std::to_string(r.variation_index);
    for (int attempt = 1; attempt <= TOTAL_ATTEMPTS; ++attempt) {
        r.on_status("Downloading...");
        std::string error;
        try {
            generate_image(r.registry, r.provider, r.prompt, r.image_path, r.model, r.aspect_ratio,
                           r.style, r.api_key);
            if (attempt > 1) {
                safe_print("[Retry] " + where + " succeeded on attempt " + std::to_string(attempt) +
                           "/" + std::to_string(TOTAL_ATTEMPTS));
            }
            return;
        } catch (const NetworkError& e) {
            error = e.message();
        } catch (const ImageGenerationError& e) {
            error = e.message();
        } catch (const std::system_error& e) {
            error = e.what();
        }
        safe_print("[Attempt " + std::to_string(attempt) + "/" + std::to_string(TOTAL_ATTEMPTS) +
                   "] " + where + " failed: " + error);
        if (attempt == TOTAL_ATTEMPTS) {
            throw ImageFailed{error};
        }
        const std::string next = std::to_string(attempt + 1) + "/" + std::to_string(TOTAL_ATTEMPTS);
        const std::string delay = std::to_string(RETRY_DELAY_SECONDS);
        r.on_status("Retrying " + r.image_label + " in " + delay + "s (attempt " + next + ")...");
        safe_print("[Retry] Waiting " + delay + "s before attempt " + next + " for prompt " +
                   std::to_string(r.prompt_index) + " variation " +
                   std::to_string(r.variation_index));
        r.pause(RETRY_DELAY_SECONDS);
    }
}

// Removes a pack folder that holds no image yet; errors are ignored, so a partly removed
// folder can remain.
void _remove_unused_pack(const fs::path& pack_folder, int generated) {
    if (generated > 0) {
        return;
    }
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(pack_folder, ignored))) {
        fs::remove_all(pack_folder, ignored);
    }
}

}  // namespace

ImageGeneratorService::ImageGeneratorService()
    : ImageGeneratorService(PROVIDER_MODULES, real_pause) {}

ImageGeneratorService::ImageGeneratorService(const ProviderRegistry& registry, PauseFunction pause)
    : registry_(&registry), pause_(std::move(pause)) {}

BatchGenerationResult ImageGeneratorService::generate_batch(
    const std::vector<std::string>& prompts, const std::string& output_folder,
    const std::string& project_name, const std::string& provider, const std::string& model,
    const std::string& api_key, const std::string& aspect_ratio, int variations,
    const std::string& style, const StatusCallback& on_status,
    const ProgressCallback& on_progress) const {
    BatchGenerationResult result;
    result.variations = variations;
    if (prompts.empty()) {
        return result;
    }
    const int prompt_count = static_cast<int>(prompts.size());
    const int total_images = prompt_count * variations;
    int generated = 0;
    int failed = 0;
    int finished = 0;
    std::vector<GenerationFailure> failures;

    const std::string project = resolve_project_name(project_name);
    on_status("Preparing...");
    const CreatedPackFolder pack = create_pack_folder(fs::path(output_folder), project);
    save_prompts_file(pack.path, prompts);

    safe_print("[Project] " + project);
    safe_print("[Pack] " + pack.path.string());
    safe_print("[Provider] " + provider);
    safe_print("[Model] " + model);
    on_status("Connecting to provider...");

    for (int prompt_index = 1; prompt_index <= prompt_count; ++prompt_index) {
        const std::string& prompt = prompts[static_cast<std::size_t>(prompt_index - 1)];
        safe_print("[Prompt " + std::to_string(prompt_index) + "/" + std::to_string(prompt_count) +
                   "] " + prompt);
        for (int variation_index = 1; variation_index <= variations; ++variation_index) {
            const fs::path image_path =
                variation_image_path(pack.path, prompt_index, variation_index, variations);
            const std::string image_label =
                "image " + std::to_string(finished + 1) + "/" + std::to_string(total_images);
            const std::string preview = _prompt_preview(prompt);
            on_status("Generating images...");
            try {
                _generate_with_retries(ImageRequest{
                    *registry_, pause_, provider, prompt, image_path, model, aspect_ratio, style,
                    api_key, prompt_index, variation_index, image_label, on_status});
            } catch (const ImageFailed& failure) {
                failures.push_back({prompt_index, variation_index, preview, failure.error});
                safe_print("[Failed] Prompt " + std::to_string(prompt_index) + " variation " +
                           std::to_string(variation_index) + " after " +
                           std::to_string(TOTAL_ATTEMPTS) + " attempts: " + failure.error);
                safe_print("[Failed] Prompt text: \"" + preview + "\"");
                on_status("Prompt " + std::to_string(prompt_index) +
                          " failed after retries: " + failure.error);
                ++failed;
                ++finished;
                on_progress(finished, total_images);
                continue;
            } catch (const InvalidApiKeyError&) {
                _remove_unused_pack(pack.path, generated);
                on_status(INVALID_API_KEY_STATUS);
                throw InvalidApiKeyError(INVALID_API_KEY_STATUS);
            }
            on_status("Saving files...");
            safe_print("[Saved] " + image_path.string());
            ++generated;
            ++finished;
            on_progress(finished, total_images);
        }
    }

    on_status("Saving files...");
    if (generated > 0) {
        save_metadata_file(
            pack.path, PackMetadata::create(project, pack.created, aspect_ratio, style, variations,
                                            prompt_count, generated));
    }

    result.generated = generated;
    result.failed = failed;
    result.prompt_count = prompt_count;
    result.total_images = total_images;
    result.pack_folder = pack.path.string();
    result.last_error = failures.empty() ? std::string() : failures.back().error;
    result.failures = std::move(failures);

    if (result.is_full_success()) {
        on_status("Completed.");
    } else if (failed > 0) {
        on_status(result.failure_summary());
    } else {
        on_status("Generation finished with no images saved.");
    }
    return result;
}

}  // namespace orvanta
