/*
 * Runs a batch of image generations one image at a time. It opens a pack folder, then walks each
 * prompt and each of its variations in order, and generates every image with retries. Status and
 * progress go out through callbacks. A failed image is recorded and the batch goes on. A rejected
 * API key ends the batch: the pack goes to cleanup and the shown status is rethrown. Any other
 * error first writes metadata for the images already saved and then propagates. A completed batch
 * passes its counts and summed cost to finish_batch.
 */
#include "services/image_generator.h"

#include <chrono>
#include <thread>

#include "services/auth_messages.h"
#include "services/batch_steps.h"
#include "services/exceptions.h"
#include "services/pack_metadata.h"
#include "text_encoding.h"
#include "unicode.h"

namespace orvanta {

namespace fs = std::filesystem;

// Counts in code points, so a multi-byte character is never split. A prompt that is too long keeps
// PROMPT_PREVIEW_LENGTH minus three code points and gains "...", which keeps the preview at
// exactly the limit.
std::string _prompt_preview(const std::string& prompt) {
    const std::string single_line = unicode::collapse_whitespace(prompt);
    if (unicode::code_point_length(single_line) <= PROMPT_PREVIEW_LENGTH) {
        return single_line;
    }
    return std::string(unicode::take_code_points(single_line, PROMPT_PREVIEW_LENGTH - 3)) + "...";
}

namespace {

// Writes metadata.json for the images a batch saved before a failure ended it. A failure to
// write it is logged: the failure that ended the batch is the one to report.
void keep_record_of_saved(const batch_steps::StartedPack& started, const std::string& aspect_ratio,
                          const std::string& style, const batch_steps::BatchCounts& counts) {
    if (counts.generated == 0) {
        return;
    }
    try {
        save_metadata_file(
            started.pack.path,
            PackMetadata::create(started.project, started.pack.created, aspect_ratio, style,
                                 counts.variations, counts.prompt_count, counts.generated));
    } catch (const std::exception& error) {
        safe_print(std::string("[Error] Could not write metadata.json: ") + error.what());
    }
}

void real_pause(int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

}  // namespace

// Uses the built-in provider registry and a real sleep between retries; the second constructor
// lets tests replace both.
ImageGeneratorService::ImageGeneratorService()
    : ImageGeneratorService(PROVIDER_MODULES, real_pause) {}

// Only the registry's address is kept, so the registry must outlive the service.
ImageGeneratorService::ImageGeneratorService(const ProviderRegistry& registry, PauseFunction pause)
    : registry_(&registry), pause_(std::move(pause)) {}

BatchGenerationResult ImageGeneratorService::generate_batch(
    const std::vector<std::string>& prompts, const std::string& output_folder,
    const std::string& project_name, const std::string& provider, const std::string& model,
    const std::string& api_key, const std::string& aspect_ratio, int variations,
    const std::string& style, const StatusCallback& on_status,
    const ProgressCallback& on_progress) const {
    using namespace batch_steps;
    // With no prompts, no pack folder is created and the result carries only the variation count.
    if (prompts.empty()) {
        BatchGenerationResult result;
        result.variations = variations;
        return result;
    }
    BatchCounts counts;
    counts.prompt_count = static_cast<int>(prompts.size());
    counts.variations = variations;
    // Example: 3 prompts with 4 variations give 12 images to request.
    counts.total_images = counts.prompt_count * variations;
    int finished = 0;
    ReportedCost cost;
    const StartedPack started =
        start_pack(prompts, output_folder, project_name, provider, model, on_status);

    for (int prompt_index = 1; prompt_index <= counts.prompt_count; ++prompt_index) {
        const std::string& prompt = prompts[static_cast<std::size_t>(prompt_index - 1)];
        safe_print("[Prompt " + std::to_string(prompt_index) + "/" +
                   std::to_string(counts.prompt_count) + "] " + prompt);
        for (int variation_index = 1; variation_index <= variations; ++variation_index) {
            const fs::path image_path =
                variation_image_path(started.pack.path, prompt_index, variation_index, variations);
            // The number counts every image already finished, saved or failed, plus one; for
            // example "image 5/12".
            const std::string image_label =
                "image " + std::to_string(finished + 1) + "/" + std::to_string(counts.total_images);
            on_status("Generating images...");
            try {
                generate_with_retries(ImageRequest{
                    *registry_, pause_, provider, prompt, image_path, model, aspect_ratio, style,
                    api_key, prompt_index, variation_index, image_label, on_status, nullptr,
                    &cost});
            } catch (const ImageFailed& failure) {
                // A failed image still advances finished, so on_progress reaches total_images when
                // the batch runs to its end.
                counts.failures.push_back(record_failure(prompt_index, variation_index, prompt,
                                                         failure.error, on_status));
                ++counts.failed;
                ++finished;
                on_progress(finished, counts.total_images);
                continue;
            } catch (const InvalidApiKeyError& error) {
                // remove_unused_pack is given the number of images saved so far, and the text from
                // rejection_status becomes both the shown status and the new exception's message.
                remove_unused_pack(started.pack.path, counts.generated);
                const std::string shown = rejection_status(error);
                on_status(shown);
                throw InvalidApiKeyError(shown);
            } catch (...) {
                // Anything else ends the batch; the images saved so far keep their record.
                keep_record_of_saved(started, aspect_ratio, style, counts);
                throw;
            }
            on_status("Saving files...");
            safe_print("[Saved] " + image_path.string());
            ++counts.generated;
            ++finished;
            on_progress(finished, counts.total_images);
        }
    }

    // The cost is read only after every image ran, since each request was handed the cost object
    // by address.
    counts.cost_usd = cost.total();
    return finish_batch(started, aspect_ratio, style, std::move(counts), on_status);
}

}  // namespace orvanta
