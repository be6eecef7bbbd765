#pragma once

// The one batch driver of both front ends: a new pack, or the missing images of an existing
// one, with one or several image requests in flight. With jobs = 1 it asks in batch order.
// Whatever the number of jobs, the pack folder is the same for the same answers: the same file
// names, retry rule, failure records (in batch order) and metadata.json.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/batch/batch_cancellation.h"
#include "core/batch/generation_result.h"
#include "core/batch/image_generator.h"
#include "core/batch/thread_start.h"
#include "core/catalogue/image_output.h"
#include "core/files/reference_images.h"
#include "core/pack/pack_finishing.h"
#include "core/providers/adapters/dispatch.h"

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
    // Set: no new pack is made; only the positions that pack still misses once the batch holds
    // its lock are requested, and its record is rewritten at the end with its own date and time
    // and every image it holds. `output_folder` and `project_name` are then not used.
    std::optional<PackToFinish> finish;
    // Background, format and quality; at the defaults nothing of them is sent.
    ImageOutputOptions output;
    // Images every request of the pack is drawn after, read and checked beforehand
    // (load_reference_images): a new pack keeps copies of them under references/ before its
    // first request. A run that finishes a pack gives the pack's own (load_pack_references).
    std::vector<ReferenceImage> references = {};
    // The pack's first image is made first; once saved, it goes with every other request as
    // one more reference. Nothing else is requested before it is saved, and nothing at all once
    // it has failed. When a finished pack already holds it, that image is the reference.
    bool anchor_first = false;
};

// One image that is done, saved or failed after all attempts.
struct ImageEvent {
    int prompt_index = 0;
    int variation_index = 0;
    bool saved = false;
    std::string error;  // empty when saved
    // The image's file in the pack; it exists only when `saved`.
    std::filesystem::path file;
};

// How a batch that something other than the user ended early reports it.
enum class EarlyEnd {
    // The terminal's way: the outcome says why (`error`), and a pack that holds saved images
    // keeps its record, a rejected key included.
    Report,
    // The window's way: the failure is thrown as it came (a rejected key as InvalidApiKeyError
    // with the status shown); a rejected key leaves no record, a pack without an image is
    // removed after a rejected key and kept after any other failure, and a pack with saved
    // images keeps its record after any other failure.
    Throw,
};

struct BatchOptions {
    // Requests in flight, clamped to 1..MAX_PARALLEL_JOBS.
    int jobs = 1;
    // Null: the batch runs to its end.
    BatchCancellation* cancellation = nullptr;
    // The three callbacks below are called one at a time, in the order their events happened,
    // from whichever thread of the batch delivers them, and never while the batch holds a
    // lock: a callback may stop or abandon the batch. None is called once the batch was
    // abandoned.
    StatusCallback on_status;
    // In the order the images finish, with the counts so far.
    std::function<void(const ImageEvent& image, int finished, int total)> on_image;
    // Once, at the moment a rejected key stops new requests, with the service's message;
    // `in_flight` requests are still running and will count.
    std::function<void(const std::string& message, int in_flight)> on_key_rejected;
    // For a pack being finished: once, with the positions it still misses (in batch order),
    // chosen while holding its lock, before any image is requested. Not called when nothing
    // is missing.
    std::function<void(const std::vector<int>& positions)> on_positions_chosen;
    // Null: std::thread.
    ThreadStarter start_thread;
    EarlyEnd early_end = EarlyEnd::Report;
    // Once the costs the service reported reach this many US dollars, no new request starts;
    // those under way finish and the batch ends as a stopped one would, with `error` saying so.
    std::optional<double> max_cost_usd;
    // The settings folder whose price memory learns what this batch cost per saved image;
    // empty: nothing is remembered.
    std::filesystem::path price_memory_folder;
};

struct BatchOutcome {
    BatchGenerationResult result;
    // The service rejected the key, denied access or does not serve the model: no image was
    // requested after that.
    bool key_rejected = false;
    // Of those, the service does not serve the model (`error` names it and says why).
    bool model_unavailable = false;
    // The cancellation stopped the batch before every image was requested.
    bool stopped = false;
    // The cancellation abandoned requests still in flight: they are not counted.
    bool abandoned = false;
    // Images never requested (stopped batch, rejected key or a failure that ended it).
    int not_requested = 0;
    // A pack being finished missed no image once the batch held it: nothing was requested.
    bool nothing_missing = false;
    // The reported costs reached max_cost_usd before every image was requested; `error` is
    // "Cost limit reached: $X of $Y".
    bool cost_limit_reached = false;
    // The first image, which the others were to be drawn after, failed after all its attempts
    // (or cannot be sent as a reference): nothing else was requested; `error` says so.
    bool anchor_failed = false;
    // The images are saved, but metadata.json could not be written; `error` says why.
    bool record_not_written = false;
    // Why the batch ended before its last image, when something other than the user did it:
    // the rejected key's message ("❌ Invalid API Key", or why access was denied), or the
    // message of a failure that ended a batch which had already saved images. Empty otherwise.
    std::string error;
};

// Runs the batch. How each ending leaves the pack is decided by plan_batch_ending
// (batch_ending.h). The pack folder is removed again when the key was rejected before any image
// was saved (its result then names no folder). A pack held by another run is refused with
// PackBusyError before anything is requested. metadata.json is written whenever an image was
// saved, a stopped or abandoned batch included. An error that ends the whole batch (a service
// without an adapter, the pack folder not creatable, no thread to be had, any unexpected
// failure) is thrown once the requests in flight have finished when no image was saved;
// after a saved image the batch ends like one whose key was rejected, with `error` set. `registry`
// must outlive every request thread, which an abandoned batch leaves running.
BatchOutcome run_image_batch(const ProviderRegistry& registry, PauseFunction pause,
                             const BatchRequest& batch, const BatchOptions& options);

}  // namespace orvanta
