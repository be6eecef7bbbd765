/*
 * Provides the single-line prompt preview and ImageGeneratorService, which packs the window's
 * batch settings into a BatchRequest and runs it through run_image_batch with one request in
 * flight. Per-image events are reduced to plain finished/total counts for the caller's progress
 * callback.
 */
#include "core/batch/image_generator.h"

#include <chrono>
#include <thread>

#include "core/batch/batch_driver.h"
#include "core/text/unicode.h"

namespace orvanta {

std::string _prompt_preview(const std::string& prompt) {
    // Whitespace is collapsed first so the preview is one line; a longer one keeps
    // PROMPT_PREVIEW_LENGTH - 3 code points and ends with "...", e.g. 77 plus 3 gives 80.
    const std::string single_line = unicode::collapse_whitespace(prompt);
    if (unicode::code_point_length(single_line) <= PROMPT_PREVIEW_LENGTH) {
        return single_line;
    }
    return std::string(unicode::take_code_points(single_line, PROMPT_PREVIEW_LENGTH - 3)) + "...";
}

namespace {

void real_pause(int seconds) {
    // The default pause blocks the calling thread for the whole delay.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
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
    // One image at a time through the one batch driver, ending the window's way.
    BatchRequest batch;
    batch.prompts = prompts;
    batch.output_folder = output_folder;
    batch.project_name = project_name;
    batch.provider = provider;
    batch.model = model;
    batch.api_key = api_key;
    batch.aspect_ratio = aspect_ratio;
    batch.variations = variations;
    batch.style = style;
    BatchOptions options;
    options.jobs = 1;
    options.early_end = EarlyEnd::Throw;
    options.on_status = on_status;
    // The event itself is dropped; `options`, and with it this lambda, lives only for this call,
    // so the captured reference to on_progress stays valid while it is used.
    options.on_image = [&on_progress](const ImageEvent&, int finished, int total) {
        on_progress(finished, total);
    };
    return run_image_batch(*registry_, pause_, batch, options).result;
}

}  // namespace orvanta
