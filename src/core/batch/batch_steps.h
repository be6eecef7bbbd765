#pragma once

// The steps one batch is made of, shared by the one-at-a-time batch of the window and the
// batch that keeps several requests in flight: starting the pack, one image with its retries,
// the record of an image that failed, and the end of the batch. Both batches therefore name,
// log, retry and record in exactly the same way.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/batch/generation_result.h"
#include "core/batch/image_generator.h"
#include "core/catalogue/image_output.h"
#include "core/files/reference_images.h"
#include "core/pack/file_naming.h"
#include "core/pack/pack_finishing.h"
#include "core/pack/pack_lock.h"
#include "core/providers/adapters/dispatch.h"
#include "core/providers/exceptions.h"
#include "core/providers/reported_cost.h"

namespace orvanta::batch_steps {

inline constexpr int TOTAL_ATTEMPTS = MAX_GENERATION_RETRIES + 1;
// A service that asks to come back after at most this long is waited for; a longer wish is
// not honoured and the usual pause applies.
inline constexpr int MAX_RETRY_AFTER_SECONDS = 60;

// The moment before which no request of a batch asks the service again: the latest that a
// service's Retry-After asked for. Every request honours it before its next attempt, and waits
// without holding any lock, so that several requests told to wait wait at the same time.
class RateLimitWindow {
  public:
    using Clock = std::chrono::steady_clock;
    // A service asked to wait `seconds` from now; returns the window's end after that.
    Clock::time_point extend(int seconds);
    Clock::time_point not_before() const;

  private:
    mutable std::mutex _mutex;
    Clock::time_point _not_before{};
};

struct ImageRequest {
    const ProviderRegistry& registry;
    const PauseFunction& pause;
    const std::string& provider;
    const std::string& prompt;
    const std::filesystem::path& image_path;
    const std::string& model;
    const std::string& aspect_ratio;
    const std::string& style;
    const std::string& api_key;
    int prompt_index;
    int variation_index;
    const std::string& image_label;
    const StatusCallback& on_status;
    // Shared by the requests of one batch; null: a rate limit holds up this request alone.
    RateLimitWindow* rate_limit = nullptr;
    // Where the costs the service reports for each attempt go; null: nowhere.
    ReportedCost* cost = nullptr;
    // What the images should be like; null: the defaults.
    const ImageOutputOptions* output = nullptr;
    // Sent with the prompt; null or empty: none.
    const std::vector<ReferenceImage>* references = nullptr;
};

// Thrown out of generate_with_retries when all attempts failed with a retryable error.
struct ImageFailed {
    std::string error;
};

// Asks for one image, up to TOTAL_ATTEMPTS times with a pause between attempts. Throws
// ImageFailed after the last attempt; a rejected key and any error that is not worth a retry
// pass through at once.
void generate_with_retries(const ImageRequest& r);

// What the batch shows when the service refused the key: the invalid-key status, or, when the
// refusal was about something else (an organisation not yet verified), the client's words.
std::string rejection_status(const InvalidApiKeyError& error);

// The new pack folder of a batch, with prompts.txt written and the batch's header logged.
// `lock` holds the new pack from the moment it exists, before anything is written into it,
// so that no other run can start finishing a pack that is still being made.
struct StartedPack {
    std::string project;
    CreatedPackFolder pack;
};
StartedPack start_pack(const std::vector<std::string>& prompts, const std::string& output_folder,
                       const std::string& project_name, const std::string& provider,
                       const std::string& model, std::optional<PackLock>& lock,
                       const StatusCallback& on_status);

// An existing pack that a run finishes, `missing` images of it: its prompts.txt stays as it
// is; the run's header is logged as for a new pack.
StartedPack resume_pack(const PackToFinish& pack, std::size_t missing, const std::string& provider,
                        const std::string& model, const StatusCallback& on_status);

// Logs and reports an image that failed after all attempts; returns its record.
GenerationFailure record_failure(int prompt_index, int variation_index, const std::string& prompt,
                                 const std::string& error, const StatusCallback& on_status);

// Removes a pack folder that holds no image yet; errors are ignored, so a partly removed
// folder can remain.
void remove_unused_pack(const std::filesystem::path& pack_folder, int generated);

// What a batch counted by its end; failures in batch order.
struct BatchCounts {
    int prompt_count = 0;
    int variations = 0;
    int total_images = 0;
    int generated = 0;
    int failed = 0;
    std::vector<GenerationFailure> failures;
    std::optional<double> cost_usd;
};

// What the record says about the pack's references.
struct RecordReferences {
    std::vector<std::string> paths;
    bool anchor_first = false;
};

// Writes metadata.json counting `images_in_pack` images (nothing when that is 0). Throws the
// file-system error when it cannot be written.
void write_record(const StartedPack& started, const std::string& aspect_ratio,
                  const std::string& style, const BatchCounts& counts, int images_in_pack,
                  const RecordReferences& references = {});

// Reports the final status and returns the batch's summary.
BatchGenerationResult summarise_batch(const StartedPack& started, BatchCounts counts,
                                      const StatusCallback& on_status);

}  // namespace orvanta::batch_steps
