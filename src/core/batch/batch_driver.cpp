#include "core/batch/batch_driver.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/batch/batch_steps.h"
#include "core/pack/file_naming.h"
#include "core/pack/pack_finishing.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/text/text_encoding.h"

namespace orvanta {

namespace fs = std::filesystem;
using namespace batch_steps;

namespace {

// Everything the request threads share. Held by a shared pointer: an abandoned batch returns
// while its threads still run, and they must find their state alive when they end.
struct BatchState {
    BatchState(const ProviderRegistry& registry_in, PauseFunction pause_in, BatchRequest batch_in,
               const BatchOptions& options)
        : registry(registry_in),
          pause(std::move(pause_in)),
          batch(std::move(batch_in)),
          cancellation(options.cancellation),
          forward_status(options.on_status),
          on_image(options.on_image),
          on_key_rejected(options.on_key_rejected) {}

    const ProviderRegistry& registry;
    const PauseFunction pause;
    const BatchRequest batch;
    BatchCancellation* const cancellation;
    const StatusCallback forward_status;
    const std::function<void(const ImageEvent&, int, int)> on_image;
    const std::function<void(const std::string&, int)> on_key_rejected;

    fs::path pack_folder;
    int prompt_count = 0;
    // Images requested: every position of the batch, or those a finished pack still misses.
    int total_images = 0;
    std::vector<int> positions;

    std::mutex mutex;
    std::condition_variable changed;
    // Held exclusively while a request waits for a rate limit to pass.
    std::shared_mutex rate_limit_gate;
    ReportedCost cost;
    int next_image = 0;
    int running = 0;
    // Images taken and not yet recorded.
    int in_flight = 0;
    int finished = 0;
    int generated = 0;
    int failed = 0;
    bool key_rejected = false;
    std::string rejection;
    bool abandoned = false;
    std::exception_ptr fatal;
    // News for the front end, queued under the lock in the order it happened and handed on
    // outside it by one thread at a time.
    std::deque<std::function<void()>> pending;
    bool delivering = false;
    // Indexed by batch position; set for the images that failed after all attempts.
    std::vector<std::optional<GenerationFailure>> failures;

    // Queues news; the lock must be held.
    void queue_locked(std::function<void()> news) {
        if (!abandoned) {
            pending.push_back(std::move(news));
        }
    }

    void queue_status_locked(const std::string& message) {
        if (forward_status) {
            queue_locked([this, message] { forward_status(message); });
        }
    }

    // Hands the queued news on, unless another thread is already doing so (it then hands on
    // these too, in order). Called without the lock; none once the batch was abandoned.
    void deliver() {
        std::unique_lock lock(mutex);
        if (delivering) {
            return;
        }
        delivering = true;
        while (!pending.empty() && !abandoning()) {
            const std::function<void()> news = std::move(pending.front());
            pending.pop_front();
            lock.unlock();
            news();
            lock.lock();
        }
        pending.clear();
        delivering = false;
        changed.notify_all();
    }

    // Status news from any thread.
    void status(const std::string& message) {
        {
            const std::lock_guard lock(mutex);
            queue_status_locked(message);
        }
        deliver();
    }
    // Abandoned, or about to be: the waiting thread may not have woken up yet.
    bool abandoning() const {
        return abandoned || (cancellation != nullptr && cancellation->abandon_requested());
    }

    bool stopping() const {
        return key_rejected || fatal || (cancellation != nullptr && cancellation->stop_requested());
    }
};

void request_images(const std::shared_ptr<BatchState>& state_ptr) {
    BatchState& state = *state_ptr;
    const StatusCallback status = [&state](const std::string& message) { state.status(message); };
    // For news given while the state's lock is held.
    const StatusCallback status_locked = [&state](const std::string& message) {
        state.queue_status_locked(message);
    };
    const BatchRequest& batch = state.batch;
    for (;;) {
        int position = 0;
        int index = 0;
        {
            const std::lock_guard lock(state.mutex);
            if (state.abandoned || state.stopping() || state.next_image >= state.total_images) {
                break;
            }
            index = state.next_image++;
            position = state.positions[static_cast<std::size_t>(index)];
            ++state.in_flight;
            const bool first_of_prompt =
                index == 0 ||
                state.positions[static_cast<std::size_t>(index - 1)] / batch.variations !=
                    position / batch.variations;
            if (first_of_prompt) {
                const int prompt_index = position / batch.variations + 1;
                safe_print("[Prompt " + std::to_string(prompt_index) + "/" +
                           std::to_string(state.prompt_count) + "] " +
                           batch.prompts[static_cast<std::size_t>(prompt_index - 1)]);
            }
        }
        const int prompt_index = position / batch.variations + 1;
        const int variation_index = position % batch.variations + 1;
        const std::string& prompt = batch.prompts[static_cast<std::size_t>(prompt_index - 1)];
        const fs::path image_path = variation_image_path(state.pack_folder, prompt_index,
                                                         variation_index, batch.variations);
        const std::string image_label =
            "image " + std::to_string(index + 1) + "/" + std::to_string(state.total_images);
        status("Generating images...");

        ImageEvent event{prompt_index, variation_index, false, {}, image_path};
        bool rejected = false;
        std::exception_ptr fatal;
        try {
            generate_with_retries(ImageRequest{
                state.registry, state.pause, batch.provider, prompt, image_path, batch.model,
                batch.aspect_ratio, batch.style, batch.api_key, prompt_index, variation_index,
                image_label, status, &state.rate_limit_gate, &state.cost});
            event.saved = true;
        } catch (const ImageFailed& failure) {
            event.error = failure.error;
        } catch (const InvalidApiKeyError& error) {
            rejected = true;
            event.error = rejection_status(error);
        } catch (...) {
            fatal = std::current_exception();
        }

        std::unique_lock lock(state.mutex);
        if (state.abandoned) {
            break;
        }
        --state.in_flight;
        if (rejected) {
            if (!state.key_rejected) {
                state.rejection = event.error;
                if (state.on_key_rejected) {
                    state.queue_locked(
                        [&state, message = event.error, in_flight = state.in_flight] {
                            state.on_key_rejected(message, in_flight);
                        });
                }
            }
            state.key_rejected = true;
        } else if (fatal) {
            if (!state.fatal) {
                state.fatal = fatal;
            }
        } else {
            if (event.saved) {
                status_locked("Saving files...");
                safe_print("[Saved] " + image_path.string());
                ++state.generated;
            } else {
                state.failures[static_cast<std::size_t>(position)] = record_failure(
                    prompt_index, variation_index, prompt, event.error, status_locked);
                ++state.failed;
            }
            ++state.finished;
            if (state.on_image) {
                state.queue_locked([&state, event, finished = state.finished] {
                    state.on_image(event, finished, state.total_images);
                });
            }
        }
        state.changed.notify_all();
        lock.unlock();
        state.deliver();
    }
    const std::lock_guard lock(state.mutex);
    --state.running;
    state.changed.notify_all();
}

}  // namespace

BatchOutcome run_image_batch(const ProviderRegistry& registry, PauseFunction pause,
                             const BatchRequest& batch, const BatchOptions& options) {
    BatchOutcome outcome;
    outcome.result.variations = batch.variations;
    if (batch.prompts.empty()) {
        return outcome;
    }
    auto state = std::make_shared<BatchState>(registry, std::move(pause), batch, options);
    const StatusCallback status = [&state](const std::string& message) { state->status(message); };
    state->prompt_count = static_cast<int>(batch.prompts.size());
    const int all_images = state->prompt_count * batch.variations;
    state->failures.resize(static_cast<std::size_t>(all_images));
    const PackToFinish* const finishing = batch.finish ? &*batch.finish : nullptr;
    if (finishing != nullptr) {
        for (const int position : finishing->positions) {
            if (position < 0 || position >= all_images) {
                throw std::invalid_argument("A position to finish lies outside the batch.");
            }
        }
        state->positions = finishing->positions;
    } else {
        state->positions.resize(static_cast<std::size_t>(all_images));
        std::iota(state->positions.begin(), state->positions.end(), 0);
    }
    state->total_images = static_cast<int>(state->positions.size());
    if (finishing != nullptr && state->total_images == 0) {
        // Nothing missing: the pack is left exactly as it is.
        outcome.result.prompt_count = state->prompt_count;
        outcome.result.pack_folder = finishing->folder.string();
        return outcome;
    }

    // A pack being finished is locked for the whole run, and never removed.
    std::optional<PackLock> lock;
    StartedPack started;
    if (finishing != nullptr) {
        lock.emplace(finishing->folder);
        started = resume_pack(*finishing, batch.provider, batch.model, status);
    } else {
        started = start_pack(batch.prompts, batch.output_folder, batch.project_name, batch.provider,
                             batch.model, status);
    }
    state->pack_folder = started.pack.path;
    const auto discard_unused_pack_if = [&](int generated) {
        if (finishing == nullptr) {
            remove_unused_pack(started.pack.path, generated);
        }
    };
    const auto discard_unused_pack = [&] { discard_unused_pack_if(0); };
    if (state->cancellation != nullptr) {
        state->cancellation->set_listener([weak = std::weak_ptr<BatchState>(state)] {
            if (const auto alive = weak.lock()) {
                const std::lock_guard lock(alive->mutex);
                alive->changed.notify_all();
            }
        });
    }

    const int jobs = std::min(std::clamp(options.jobs, 1, MAX_PARALLEL_JOBS), state->total_images);
    std::vector<std::thread> threads;
    std::string refused;
    for (int i = 0; i < jobs; ++i) {
        {
            const std::lock_guard lock(state->mutex);
            ++state->running;
        }
        try {
            threads.push_back(
                start_thread(options.start_thread, [state] { request_images(state); }));
        } catch (const std::system_error& error) {
            // Fewer requests in flight than asked for is still a batch; none at all is not.
            const std::lock_guard lock(state->mutex);
            --state->running;
            refused = error.code().message();
            break;
        }
    }
    if (threads.empty() && jobs > 0) {
        discard_unused_pack();
        throw std::runtime_error("Could not start the batch: no thread could be started (" +
                                 refused + ").");
    }
    if (!refused.empty()) {
        safe_print("[Batch] " + std::to_string(threads.size()) + " of " + std::to_string(jobs) +
                   " request threads started (" + refused + ")");
    }

    BatchCounts counts;
    {
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] {
            return state->running == 0 ||
                   (state->cancellation != nullptr && state->cancellation->abandon_requested());
        });
        outcome.abandoned = state->running > 0;
        state->abandoned = outcome.abandoned;
        // News being handed on right now finishes before the caller gets control back: it may
        // use what the caller is about to destroy.
        state->changed.wait(lock, [&] { return !state->delivering; });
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
        counts.cost_usd = state->cost.total();
        outcome.key_rejected = state->key_rejected;
        if (outcome.key_rejected) {
            outcome.error =
                state->rejection.empty() ? std::string(INVALID_API_KEY_STATUS) : state->rejection;
        }
        outcome.not_requested = state->total_images - state->next_image;
        outcome.stopped = state->cancellation != nullptr && state->cancellation->stop_requested() &&
                          outcome.not_requested > 0;
    }
    for (auto& thread : threads) {
        if (outcome.abandoned) {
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

    const bool throws = options.early_end == EarlyEnd::Throw;
    if (!outcome.abandoned && state->fatal && throws) {
        keep_record_of_saved(started, batch.aspect_ratio, batch.style, counts);
        std::rethrow_exception(state->fatal);
    }
    if (outcome.key_rejected && throws) {
        discard_unused_pack_if(counts.generated);
        forward(outcome.error);
        throw InvalidApiKeyError(outcome.error);
    }
    if (!outcome.abandoned && state->fatal) {
        if (counts.generated == 0) {
            discard_unused_pack();
            std::rethrow_exception(state->fatal);
        }
        // Images were saved: the pack keeps its record, and the failure is reported as the
        // reason the batch ended early.
        try {
            std::rethrow_exception(state->fatal);
        } catch (const std::exception& error) {
            outcome.error = message_of(error);
        } catch (...) {
            outcome.error = "An unexpected failure ended the batch.";
        }
    }
    if (outcome.key_rejected && counts.generated == 0) {
        discard_unused_pack();
        forward(outcome.error);
        outcome.result.prompt_count = counts.prompt_count;
        outcome.result.total_images = counts.total_images;
        outcome.result.failed = counts.failed;
        outcome.result.failures = std::move(counts.failures);
        outcome.result.cost_usd = counts.cost_usd;
        if (!outcome.result.failures.empty()) {
            outcome.result.last_error = outcome.result.failures.back().error;
        }
        return outcome;
    }
    if (finishing != nullptr && !outcome.abandoned) {
        // The pack's record counts every image it now holds, not only this run's.
        counts.images_in_pack =
            all_images -
            static_cast<int>(
                missing_positions(started.pack.path, state->prompt_count, batch.variations).size());
    }
    outcome.result =
        finish_batch(started, batch.aspect_ratio, batch.style, std::move(counts), forward);
    if (!outcome.error.empty()) {
        forward(outcome.error);
    }
    return outcome;
}

}  // namespace orvanta
