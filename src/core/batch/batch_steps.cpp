#include "core/batch/batch_steps.h"

#include <mutex>
#include <optional>
#include <system_error>

#include "core/pack/pack_metadata.h"
#include "core/pack/project_service.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/text/text_encoding.h"

namespace orvanta::batch_steps {

namespace fs = std::filesystem;

namespace {

// The pause a rate-limited answer asked for, when it is one the batch honours.
std::optional<int> honoured_retry_after(const ImageGenerationError& error) {
    const auto* limited = dynamic_cast<const RateLimitedError*>(&error);
    if (limited == nullptr || !limited->retry_after()) {
        return std::nullopt;
    }
    const auto seconds = limited->retry_after()->count();
    if (seconds < 0 || seconds > MAX_RETRY_AFTER_SECONDS) {
        return std::nullopt;
    }
    return static_cast<int>(seconds);
}

}  // namespace

void generate_with_retries(const ImageRequest& r) {
    const std::string where = "Prompt " + std::to_string(r.prompt_index) + " variation " +
                              std::to_string(r.variation_index);
    for (int attempt = 1; attempt <= TOTAL_ATTEMPTS; ++attempt) {
        if (r.rate_limit_gate != nullptr) {
            // Waits while another request of the batch honours a rate limit.
            const std::shared_lock waiting(*r.rate_limit_gate);
        }
        r.on_status("Downloading...");
        std::string error;
        std::optional<int> retry_after;
        try {
            const ReportedCostScope costs(r.cost);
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
            retry_after = honoured_retry_after(e);
        } catch (const std::system_error& e) {
            error = e.what();
        }
        safe_print("[Attempt " + std::to_string(attempt) + "/" + std::to_string(TOTAL_ATTEMPTS) +
                   "] " + where + " failed: " + error);
        if (attempt == TOTAL_ATTEMPTS) {
            throw ImageFailed{error};
        }
        const std::string next = std::to_string(attempt + 1) + "/" + std::to_string(TOTAL_ATTEMPTS);
        const int seconds = retry_after.value_or(RETRY_DELAY_SECONDS);
        const std::string delay = std::to_string(seconds);
        if (retry_after) {
            r.on_status("Rate limited: waiting " + delay + " s before retrying…");
        }
        r.on_status("Retrying " + r.image_label + " in " + delay + "s (attempt " + next + ")...");
        safe_print("[Retry] Waiting " + delay + "s before attempt " + next + " for prompt " +
                   std::to_string(r.prompt_index) + " variation " +
                   std::to_string(r.variation_index));
        if (retry_after && r.rate_limit_gate != nullptr) {
            const std::unique_lock holding(*r.rate_limit_gate);
            r.pause(seconds);
        } else {
            r.pause(seconds);
        }
    }
}

std::string rejection_status(const InvalidApiKeyError& error) {
    if (error.message().starts_with(ACCESS_DENIED_PREFIX)) {
        return error.message();
    }
    return INVALID_API_KEY_STATUS;
}

StartedPack start_pack(const std::vector<std::string>& prompts, const std::string& output_folder,
                       const std::string& project_name, const std::string& provider,
                       const std::string& model, const StatusCallback& on_status) {
    StartedPack started;
    started.project = resolve_project_name(project_name);
    on_status("Preparing...");
    started.pack = create_pack_folder(fs::path(output_folder), started.project);
    save_prompts_file(started.pack.path, prompts);

    safe_print("[Project] " + started.project);
    safe_print("[Pack] " + started.pack.path.string());
    safe_print("[Provider] " + provider);
    safe_print("[Model] " + model);
    on_status("Connecting to provider...");
    return started;
}

StartedPack resume_pack(const PackToFinish& pack, const std::string& provider,
                        const std::string& model, const StatusCallback& on_status) {
    on_status("Preparing...");
    StartedPack started;
    started.project = pack.project;
    started.pack = {pack.folder, pack.created};
    safe_print("[Project] " + started.project);
    safe_print("[Pack] " + started.pack.path.string() + " (finishing " +
               std::to_string(pack.positions.size()) + " missing images)");
    safe_print("[Provider] " + provider);
    safe_print("[Model] " + model);
    on_status("Connecting to provider...");
    return started;
}

GenerationFailure record_failure(int prompt_index, int variation_index, const std::string& prompt,
                                 const std::string& error, const StatusCallback& on_status) {
    const std::string preview = _prompt_preview(prompt);
    safe_print("[Failed] Prompt " + std::to_string(prompt_index) + " variation " +
               std::to_string(variation_index) + " after " + std::to_string(TOTAL_ATTEMPTS) +
               " attempts: " + error);
    safe_print("[Failed] Prompt text: \"" + preview + "\"");
    on_status("Prompt " + std::to_string(prompt_index) + " failed after retries: " + error);
    return {prompt_index, variation_index, preview, error};
}

void remove_unused_pack(const fs::path& pack_folder, int generated) {
    if (generated > 0) {
        return;
    }
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(pack_folder, ignored))) {
        fs::remove_all(pack_folder, ignored);
    }
}

void keep_record_of_saved(const StartedPack& started, const std::string& aspect_ratio,
                          const std::string& style, const BatchCounts& counts) {
    const int recorded = counts.images_in_pack.value_or(counts.generated);
    if (recorded == 0) {
        return;
    }
    try {
        save_metadata_file(
            started.pack.path,
            PackMetadata::create(started.project, started.pack.created, aspect_ratio, style,
                                 counts.variations, counts.prompt_count, recorded));
    } catch (const std::exception& error) {
        safe_print(std::string("[Error] Could not write metadata.json: ") + error.what());
    }
}

BatchGenerationResult finish_batch(const StartedPack& started, const std::string& aspect_ratio,
                                   const std::string& style, BatchCounts counts,
                                   const StatusCallback& on_status) {
    on_status("Saving files...");
    const int recorded = counts.images_in_pack.value_or(counts.generated);
    if (recorded > 0) {
        save_metadata_file(
            started.pack.path,
            PackMetadata::create(started.project, started.pack.created, aspect_ratio, style,
                                 counts.variations, counts.prompt_count, recorded));
    }

    BatchGenerationResult result;
    result.variations = counts.variations;
    result.generated = counts.generated;
    result.failed = counts.failed;
    result.prompt_count = counts.prompt_count;
    result.total_images = counts.total_images;
    result.pack_folder = started.pack.path.string();
    result.last_error = counts.failures.empty() ? std::string() : counts.failures.back().error;
    result.failures = std::move(counts.failures);
    result.cost_usd = counts.cost_usd;
    if (result.is_full_success()) {
        on_status("Completed.");
    } else if (result.failed > 0) {
        on_status(result.failure_summary());
    } else {
        on_status("Generation finished with no images saved.");
    }
    return result;
}

}  // namespace orvanta::batch_steps
