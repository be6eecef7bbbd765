/*
 * Carries out the steps the batch driver takes around each image: retrying one request with
 * pauses, starting a new pack or reopening one being finished, logging failures, removing a pack
 * that got no image, writing metadata.json and summing up the result. RateLimitWindow is shared by
 * the requests of a batch. A rate-limited answer moves its end later, and before each attempt
 * every request first waits out whatever part of it has not yet been waited. start_pack hands the
 * pack lock back to its caller, and write_record and summarise_batch run once the counts are
 * final.
 */
#include "core/batch/batch_steps.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/pack/pack_metadata.h"
#include "core/pack/project_service.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/providers/image_output_scope.h"
#include "core/providers/reference_scope.h"
#include "core/text/text_encoding.h"

namespace orvanta::batch_steps {

namespace fs = std::filesystem;

namespace {

// The pause a rate-limited answer asked for, when it is one the batch honours.
std::optional<int> honoured_retry_after(const ImageGenerationError& error) {
    // Only a RateLimitedError carries a wait. Any other failure, and one without a wait, retries
    // after RETRY_DELAY_SECONDS.
    const auto* limited = dynamic_cast<const RateLimitedError*>(&error);
    if (limited == nullptr || !limited->retry_after()) {
        return std::nullopt;
    }
    const auto seconds = limited->retry_after()->count();
    // A negative wait or one above MAX_RETRY_AFTER_SECONDS is ignored, and the default delay is
    // used instead.
    if (seconds < 0 || seconds > MAX_RETRY_AFTER_SECONDS) {
        return std::nullopt;
    }
    return static_cast<int>(seconds);
}

}  // namespace

// The end only ever moves later, so a shorter wait never cuts short a longer one another request
// set. The lock is needed because request threads share the window.
RateLimitWindow::Clock::time_point RateLimitWindow::extend(int seconds) {
    const std::lock_guard lock(_mutex);
    _not_before = std::max(_not_before, Clock::now() + std::chrono::seconds(seconds));
    return _not_before;
}

RateLimitWindow::Clock::time_point RateLimitWindow::not_before() const {
    const std::lock_guard lock(_mutex);
    return _not_before;
}

// Makes up to TOTAL_ATTEMPTS attempts and returns on the first success. After the last failed
// attempt it throws ImageFailed with that attempt's message. Exceptions other than the three
// caught below leave at once, without a retry.
void generate_with_retries(const ImageRequest& r) {
    const std::string where = "Prompt " + std::to_string(r.prompt_index) + " variation " +
                              std::to_string(r.variation_index);
    // The end of the batch's rate-limit window that this request has already waited for.
    RateLimitWindow::Clock::time_point honoured{};
    for (int attempt = 1; attempt <= TOTAL_ATTEMPTS; ++attempt) {
        if (r.rate_limit != nullptr) {
            // What another request of the batch was told to wait, beyond what this one has
            // already waited; less than a second is not worth a pause.
            const auto until = r.rate_limit->not_before();
            // Counting from the later of now and `honoured` keeps a window this request already
            // waited for from being waited again.
            const auto from = std::max(RateLimitWindow::Clock::now(), honoured);
            if (until > from) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - from).count();
                if (left >= 1000) {
                    // Rounds up, so 1500 ms left becomes a 2 s pause. Under 1000 ms there is no
                    // pause, yet `honoured` still moves to `until`.
                    const int seconds = static_cast<int>((left + 999) / 1000);
                    safe_print("[Rate limit] " + where + " waits " + std::to_string(seconds) +
                               "s before asking again");
                    r.pause(seconds);
                }
                honoured = until;
            }
        }
        r.on_status("Downloading...");
        std::string error;
        std::optional<int> retry_after;
        try {
            // The three scopes last only for this one generate_image call and end when the try
            // block is left, by return or by throw.
            const ReportedCostScope costs(r.cost);
            const ImageOutputScope output(r.output);
            const ReferenceScope references(r.references);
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
            // Only here can a service-given wait replace the default delay; a NetworkError always
            // waits RETRY_DELAY_SECONDS.
            retry_after = honoured_retry_after(e);
        } catch (const std::system_error& e) {
            error = e.what();
        }
        safe_print("[Attempt " + std::to_string(attempt) + "/" + std::to_string(TOTAL_ATTEMPTS) +
                   "] " + where + " failed: " + error);
        // No pause follows the last attempt: the failure goes straight to the caller.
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
        // extend returns the window's new end. Storing it in `honoured` means the next attempt
        // pauses again only if another request has since pushed the window further.
        if (retry_after && r.rate_limit != nullptr) {
            // The other requests of the batch hold off as long; this one waits the same time.
            honoured = r.rate_limit->extend(seconds);
        }
        r.pause(seconds);
    }
}

// Access-denied and model-unavailable messages are shown as the service gave them; any other
// rejection shows the fixed invalid-key status.
std::string rejection_status(const InvalidApiKeyError& error) {
    if (error.message().starts_with(ACCESS_DENIED_PREFIX) ||
        dynamic_cast<const ModelUnavailableError*>(&error) != nullptr) {
        return error.message();
    }
    return INVALID_API_KEY_STATUS;
}

// The lock is emplaced into the caller's optional, so it stays held after this returns, until the
// caller resets it.
StartedPack start_pack(const std::vector<std::string>& prompts, const std::string& output_folder,
                       const std::string& project_name, const std::string& provider,
                       const std::string& model, std::optional<PackLock>& lock,
                       const StatusCallback& on_status) {
    StartedPack started;
    started.project = resolve_project_name(project_name);
    on_status("Preparing...");
    started.pack = create_pack_folder(fs::path(output_folder), started.project);
    try {
        lock.emplace(started.pack.path);
        save_prompts_file(started.pack.path, prompts);
    } catch (...) {
        // If taking the lock or saving the prompts fails, the lock is released before the folder
        // it guards is removed, and then the error is rethrown.
        lock.reset();
        remove_unused_pack(started.pack.path, 0);
        throw;
    }

    safe_print("[Project] " + started.project);
    safe_print("[Pack] " + started.pack.path.string());
    safe_print("[Provider] " + provider);
    safe_print("[Model] " + model);
    on_status("Connecting to provider...");
    return started;
}

// Nothing is created here: the pack keeps its folder and original creation time, which the record
// is later written with. `missing` only appears in the log.
StartedPack resume_pack(const PackToFinish& pack, std::size_t missing, const std::string& provider,
                        const std::string& model, const StatusCallback& on_status) {
    on_status("Preparing...");
    StartedPack started;
    started.project = pack.project;
    started.pack = {pack.folder, pack.created};
    safe_print("[Project] " + started.project);
    safe_print("[Pack] " + started.pack.path.string() + " (finishing " + std::to_string(missing) +
               " missing images)");
    safe_print("[Provider] " + provider);
    safe_print("[Model] " + model);
    on_status("Connecting to provider...");
    return started;
}

GenerationFailure record_failure(int prompt_index, int variation_index, const std::string& prompt,
                                 const std::string& error, const StatusCallback& on_status) {
    // The failure keeps only the preview, not the full prompt, and that preview is what the record
    // and the result carry.
    const std::string preview = _prompt_preview(prompt);
    safe_print("[Failed] Prompt " + std::to_string(prompt_index) + " variation " +
               std::to_string(variation_index) + " after " + std::to_string(TOTAL_ATTEMPTS) +
               " attempts: " + error);
    safe_print("[Failed] Prompt text: \"" + preview + "\"");
    on_status("Prompt " + std::to_string(prompt_index) + " failed after retries: " + error);
    return {prompt_index, variation_index, preview, error};
}

void remove_unused_pack(const fs::path& pack_folder, int generated) {
    // Any generated image keeps the folder. Removal only happens for a count of zero.
    if (generated > 0) {
        return;
    }
    std::error_code ignored;
    // symlink_status makes a dangling link count as present, and remove_all deletes a link itself
    // without following it. Errors are swallowed, so a folder that cannot be removed is simply
    // left.
    if (fs::exists(fs::symlink_status(pack_folder, ignored))) {
        fs::remove_all(pack_folder, ignored);
    }
}

void write_record(const StartedPack& started, const std::string& aspect_ratio,
                  const std::string& style, const BatchCounts& counts, int images_in_pack,
                  const RecordReferences& references) {
    // A pack without images gets no metadata.json at all.
    if (images_in_pack == 0) {
        return;
    }
    // `images_in_pack` can differ from `counts.generated`: when a pack is finished, it counts
    // every image the pack holds.
    PackMetadata record =
        PackMetadata::create(started.project, started.pack.created, aspect_ratio, style,
                             counts.variations, counts.prompt_count, images_in_pack);
    record.reference_images = references.paths;
    record.anchor_first = references.anchor_first;
    save_metadata_file(started.pack.path, record);
}

BatchGenerationResult summarise_batch(const StartedPack& started, BatchCounts counts,
                                      const StatusCallback& on_status) {
    BatchGenerationResult result;
    result.variations = counts.variations;
    result.generated = counts.generated;
    result.failed = counts.failed;
    result.prompt_count = counts.prompt_count;
    result.total_images = counts.total_images;
    result.pack_folder = started.pack.path.string();
    // `last_error` must be read before `counts.failures` is moved out on the next line.
    result.last_error = counts.failures.empty() ? std::string() : counts.failures.back().error;
    result.failures = std::move(counts.failures);
    result.cost_usd = counts.cost_usd;
    // The last branch covers a batch with no failure that is still not a full success, such as one
    // stopped before any image was saved.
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
