/*
 * Runs a batch of image generations on several threads at once. Each worker takes the next batch
 * position from a shared counter under one mutex, generates that image with retries outside the
 * lock, then records the outcome and wakes the waiting caller. The caller waits until every worker
 * has ended or an abandon is requested. On abandon it detaches the threads and returns at once;
 * otherwise it joins them. It then rethrows a fatal error, reports a rejected key, or passes the
 * counts to finish_batch.
 */
#include "services/parallel_batch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "services/auth_messages.h"
#include "services/batch_steps.h"
#include "services/exceptions.h"
#include "services/file_naming.h"
#include "text_encoding.h"

namespace orvanta {

namespace fs = std::filesystem;
using namespace batch_steps;

namespace {

// Everything the request threads share. Held by a shared pointer: an abandoned batch returns
// while its threads still run, and they must find their state alive when they end.
struct BatchState {
    // The callbacks are copied into the state, so workers that outlive an abandoned call still
    // hold them; cancellation is kept only as a pointer.
    BatchState(const ProviderRegistry& registry_in, PauseFunction pause_in, BatchRequest batch_in,
               const ParallelBatchOptions& options)
        : registry(registry_in),
          pause(std::move(pause_in)),
          batch(std::move(batch_in)),
          cancellation(options.cancellation),
          forward_status(options.on_status),
          on_image(options.on_image),
          on_key_rejected(options.on_key_rejected) {}

    // A reference, so the registry must outlive every worker, including the workers of an
    // abandoned batch.
    const ProviderRegistry& registry;
    const PauseFunction pause;
    const BatchRequest batch;
    BatchCancellation* const cancellation;
    const StatusCallback forward_status;
    const std::function<void(const ImageEvent&, int, int)> on_image;
    const std::function<void(int)> on_key_rejected;

    // These three are set by generate_batch_parallel before any worker starts and are never
    // written afterwards, so workers read them without the lock.
    fs::path pack_folder;
    int prompt_count = 0;
    int total_images = 0;

    std::mutex mutex;
    std::condition_variable changed;
    // The next position to hand out, from 0 to total_images - 1, where position = (prompt_index -
    // 1) * variations + (variation_index - 1).
    int next_image = 0;
    // Workers still inside their loop; the caller waits for this to reach zero.
    int running = 0;
    // Images taken and not yet recorded.
    int in_flight = 0;
    // finished = generated + failed; an image ended by a rejected key or a fatal error counts in
    // neither.
    int finished = 0;
    int generated = 0;
    int failed = 0;
    // A rejected key, a fatal error or a stop request stops workers from taking new positions, but
    // images already taken still finish.
    bool key_rejected = false;
    // Once set, workers record nothing more and status news stops.
    bool abandoned = false;
    std::exception_ptr fatal;
    // Indexed by batch position; set for the images that failed after all attempts.
    std::vector<std::optional<GenerationFailure>> failures;

    // Status news from any thread, one at a time, and none once the batch was abandoned.
    void status(const std::string& message) {
        const std::lock_guard lock(mutex);
        if (!abandoned && forward_status) {
            forward_status(message);
        }
    }

    // Called with the mutex held; the stop request is read from cancellation again on every call.
    bool stopping() const {
        return key_rejected || fatal || (cancellation != nullptr && cancellation->stop_requested());
    }
};

void request_images(const std::shared_ptr<BatchState>& state_ptr) {
    BatchState& state = *state_ptr;
    // status takes the lock itself, so it is used only outside the lock. status_locked is for use
    // while the lock is held, because std::mutex is not recursive and status would deadlock there.
    const StatusCallback status = [&state](const std::string& message) { state.status(message); };
    // For news given while the state's lock is held.
    const StatusCallback status_locked = [&state](const std::string& message) {
        if (state.forward_status) {
            state.forward_status(message);
        }
    };
    const BatchRequest& batch = state.batch;
    for (;;) {
        int position = 0;
        {
            const std::lock_guard lock(state.mutex);
            if (state.abandoned || state.stopping() || state.next_image >= state.total_images) {
                break;
            }
            position = state.next_image++;
            ++state.in_flight;
            // Positions are handed out in order under the lock, so each prompt line is printed
            // once and the prompts come out in order.
            if (position % batch.variations == 0) {
                const int prompt_index = position / batch.variations + 1;
                safe_print("[Prompt " + std::to_string(prompt_index) + "/" +
                           std::to_string(state.prompt_count) + "] " +
                           batch.prompts[static_cast<std::size_t>(prompt_index - 1)]);
            }
        }
        // Example: with 4 variations, position 9 gives prompt 3, variation 2.
        const int prompt_index = position / batch.variations + 1;
        const int variation_index = position % batch.variations + 1;
        const std::string& prompt = batch.prompts[static_cast<std::size_t>(prompt_index - 1)];
        const fs::path image_path = variation_image_path(state.pack_folder, prompt_index,
                                                         variation_index, batch.variations);
        const std::string image_label =
            "image " + std::to_string(position + 1) + "/" + std::to_string(state.total_images);
        status("Generating images...");

        ImageEvent event{prompt_index, variation_index, false, {}};
        bool rejected = false;
        std::exception_ptr fatal;
        // The request runs without the lock so images are generated in parallel; its outcome waits
        // in locals until the lock is taken again.
        try {
            generate_with_retries(ImageRequest{state.registry, state.pause, batch.provider, prompt,
                                               image_path, batch.model, batch.aspect_ratio,
                                               batch.style, batch.api_key, prompt_index,
                                               variation_index, image_label, status});
            event.saved = true;
        } catch (const ImageFailed& failure) {
            event.error = failure.error;
        } catch (const InvalidApiKeyError&) {
            rejected = true;
        } catch (...) {
            fatal = std::current_exception();
        }

        const std::lock_guard lock(state.mutex);
        // The caller has already taken its snapshot and returned, so this image is not recorded;
        // the break still reaches the decrement of running below.
        if (state.abandoned) {
            break;
        }
        --state.in_flight;
        if (rejected) {
            // Called only for the first rejection, with the number of other images still in
            // flight, since this one was already subtracted.
            if (!state.key_rejected && state.on_key_rejected) {
                state.on_key_rejected(state.in_flight);
            }
            state.key_rejected = true;
        } else if (fatal) {
            // Only the first fatal error is kept; later ones are dropped.
            if (!state.fatal) {
                state.fatal = fatal;
            }
        } else {
            if (event.saved) {
                status_locked("Saving files...");
                safe_print("[Saved] " + image_path.string());
                ++state.generated;
            } else {
                // Stored by position, so the caller lists failures in batch order whatever order
                // the threads finish in.
                state.failures[static_cast<std::size_t>(position)] = record_failure(
                    prompt_index, variation_index, prompt, event.error, status_locked);
                ++state.failed;
            }
            ++state.finished;
            if (state.on_image) {
                state.on_image(event, state.finished, state.total_images);
            }
        }
        state.changed.notify_all();
    }
    const std::lock_guard lock(state.mutex);
    // Decremented under the lock before notifying, so the caller's wait condition sees the last
    // worker leave.
    --state.running;
    state.changed.notify_all();
}

}  // namespace

ParallelBatchOutcome generate_batch_parallel(const ProviderRegistry& registry, PauseFunction pause,
                                             const BatchRequest& batch,
                                             const ParallelBatchOptions& options) {
    ParallelBatchOutcome outcome;
    outcome.result.variations = batch.variations;
    // With no prompts, no folder or thread is created and the outcome holds only the variation
    // count.
    if (batch.prompts.empty()) {
        return outcome;
    }
    // The request is copied into the state, so abandoned workers never read the caller's objects
    // after this function returns.
    auto state = std::make_shared<BatchState>(registry, std::move(pause), batch, options);
    const StatusCallback status = [&state](const std::string& message) { state->status(message); };
    state->prompt_count = static_cast<int>(batch.prompts.size());
    state->total_images = state->prompt_count * batch.variations;
    // One slot per image, so workers store a failure at its position without resizing the vector.
    state->failures.resize(static_cast<std::size_t>(state->total_images));

    const StartedPack started = start_pack(batch.prompts, batch.output_folder, batch.project_name,
                                           batch.provider, batch.model, status);
    state->pack_folder = started.pack.path;

    if (state->cancellation != nullptr) {
        // The listener holds only a weak pointer and never keeps the state alive. It takes the
        // mutex before notifying, so its wakeup cannot fall between the caller's condition check
        // and its sleep, and an abandon request is seen at once.
        state->cancellation->set_listener([weak = std::weak_ptr<BatchState>(state)] {
            if (const auto alive = weak.lock()) {
                const std::lock_guard lock(alive->mutex);
                alive->changed.notify_all();
            }
        });
    }

    // Example: a jobs option of 0 becomes 1, and with 3 images in all no more than 3 threads
    // start.
    const int jobs = std::min(std::clamp(options.jobs, 1, MAX_PARALLEL_JOBS), state->total_images);
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(state->mutex);
        // Set before any thread starts; a worker that ends at once could otherwise decrement it
        // before it was set.
        state->running = jobs;
    }
    for (int i = 0; i < jobs; ++i) {
        threads.emplace_back(request_images, state);
    }

    BatchCounts counts;
    {
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] {
            return state->running == 0 ||
                   (state->cancellation != nullptr && state->cancellation->abandon_requested());
        });
        // Counts as abandoned only while workers still run; if all had ended when the request
        // came, the batch ends normally.
        outcome.abandoned = state->running > 0;
        // Set under the same lock as the snapshot below, so no worker records anything after the
        // counts are read.
        state->abandoned = outcome.abandoned;
        counts.prompt_count = state->prompt_count;
        counts.variations = batch.variations;
        counts.total_images = state->total_images;
        counts.generated = state->generated;
        counts.failed = state->failed;
        for (const auto& failure : state->failures) {
            if (failure) {
                counts.failures.push_back(*failure);
            }
        }
        outcome.key_rejected = state->key_rejected;
        // Positions never handed out. The batch counts as stopped only when a stop request left
        // some of them untaken.
        outcome.not_requested = state->total_images - state->next_image;
        outcome.stopped = state->cancellation != nullptr && state->cancellation->stop_requested() &&
                          outcome.not_requested > 0;
    }
    for (auto& thread : threads) {
        if (outcome.abandoned) {
            // A detached thread keeps the state alive through its own copy of the shared pointer.
            thread.detach();
        } else {
            thread.join();
        }
    }
    if (state->cancellation != nullptr) {
        state->cancellation->set_listener({});
    }
    const auto forward = [&options](const std::string& message) {
        if (options.on_status) {
            options.on_status(message);
        }
    };

    // A fatal error from a worker takes precedence over every other outcome, but is not rethrown
    // after an abandon.
    if (!outcome.abandoned && state->fatal) {
        remove_unused_pack(started.pack.path, counts.generated);
        std::rethrow_exception(state->fatal);
    }
    // With the key rejected and nothing saved, finish_batch is skipped; the result keeps the
    // failures, with the last one's error as last_error.
    if (outcome.key_rejected && counts.generated == 0) {
        remove_unused_pack(started.pack.path, 0);
        forward(INVALID_API_KEY_STATUS);
        outcome.result.prompt_count = counts.prompt_count;
        outcome.result.total_images = counts.total_images;
        outcome.result.failed = counts.failed;
        outcome.result.failures = std::move(counts.failures);
        if (!outcome.result.failures.empty()) {
            outcome.result.last_error = outcome.result.failures.back().error;
        }
        return outcome;
    }
    outcome.result =
        finish_batch(started, batch.aspect_ratio, batch.style, std::move(counts), forward);
    // When some images were saved, the batch finishes normally and the invalid-key status comes
    // after the finishing news.
    if (outcome.key_rejected) {
        forward(INVALID_API_KEY_STATUS);
    }
    return outcome;
}

}  // namespace orvanta
