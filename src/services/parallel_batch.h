#pragma once

// A batch with several image requests in flight at once, for front ends that are not bound to
// the window's one-image-at-a-time pace. With jobs = 1 it asks in exactly the window's order.
// Whatever the number of jobs, the pack folder is the one the window would write for the same
// answers: the same file names, retry rule, failure records (in batch order) and
// metadata.json.

#include <functional>
#include <string>
#include <vector>

#include "services/batch_cancellation.h"
#include "services/generation_result.h"
#include "services/image_generator.h"
#include "services/providers/dispatch.h"

namespace orvanta {

inline constexpr int MAX_PARALLEL_JOBS = 16;

struct BatchRequest {
    std::vector<std::string> prompts;
    std::string output_folder;
    std::string project_name;
    std::string provider;
    std::string model;
    std::string api_key;
    std::string aspect_ratio;
    int variations = 1;
    std::string style;
};

// One image that is done, saved or failed after all attempts.
struct ImageEvent {
    int prompt_index = 0;
    int variation_index = 0;
    bool saved = false;
    std::string error;  // empty when saved
};

struct ParallelBatchOptions {
    // Requests in flight, clamped to 1..MAX_PARALLEL_JOBS.
    int jobs = 1;
    // Null: the batch runs to its end.
    BatchCancellation* cancellation = nullptr;
    // Called from the request threads, one call at a time.
    StatusCallback on_status;
    // Called in the order the images finish, one call at a time, with the counts so far.
    std::function<void(const ImageEvent& image, int finished, int total)> on_image;
    // Called once, from a request thread, at the moment a rejected key stops new requests;
    // `in_flight` requests are still running and will count.
    std::function<void(int in_flight)> on_key_rejected;
};

struct ParallelBatchOutcome {
    BatchGenerationResult result;
    // The service rejected the key: no image was requested after that.
    bool key_rejected = false;
    // The cancellation stopped the batch before every image was requested.
    bool stopped = false;
    // The cancellation abandoned requests still in flight: they are not counted.
    bool abandoned = false;
    // Images never requested (stopped batch or rejected key).
    int not_requested = 0;
};

// Runs the batch. The pack folder is removed again when the key was rejected before any image
// was saved (its result then names no folder). metadata.json is written whenever an image was
// saved, a stopped or abandoned batch included. An error that ends the whole batch (a service
// without an adapter, the pack folder not creatable) is thrown once the requests in flight
// have finished. `registry` must outlive every request thread, which an abandoned batch leaves
// running.
ParallelBatchOutcome generate_batch_parallel(const ProviderRegistry& registry, PauseFunction pause,
                                             const BatchRequest& batch,
                                             const ParallelBatchOptions& options);

}  // namespace orvanta
