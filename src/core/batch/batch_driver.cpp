#include "core/batch/batch_driver.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "core/batch/batch_ending.h"
#include "core/batch/batch_steps.h"
#include "core/catalogue/ai_providers.h"
#include "core/offer/price_memory.h"
#include "core/pack/file_naming.h"
#include "core/pack/pack_finishing.h"
#include "core/pack/pack_lock.h"
#include "core/pack/pack_references.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/providers/reported_cost.h"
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
          on_key_rejected(options.on_key_rejected),
          max_cost_usd(options.max_cost_usd) {}

    const ProviderRegistry& registry;
    const PauseFunction pause;
    const BatchRequest batch;
    BatchCancellation* const cancellation;
    const StatusCallback forward_status;
    const std::function<void(const ImageEvent&, int, int)> on_image;
    const std::function<void(const std::string&, int)> on_key_rejected;
    const std::optional<double> max_cost_usd;

    fs::path pack_folder;
    int prompt_count = 0;
    // Images requested: every position of the batch, or those a finished pack still misses.
    int total_images = 0;
    std::vector<int> positions;

    std::mutex mutex;
    std::condition_variable changed;
    RateLimitWindow rate_limit;
    ReportedCost cost;
    int next_image = 0;
    int running = 0;
    // Images taken and not yet recorded.
    int in_flight = 0;
    int finished = 0;
    int generated = 0;
    int failed = 0;
    bool key_rejected = false;
    // The refusal was about the model: the service does not serve it.
    bool model_unavailable = false;
    std::string rejection;
    bool abandoned = false;
    std::exception_ptr fatal;
    // What every request sends; grows by the first image once it is saved.
    std::shared_ptr<const std::vector<ReferenceImage>> references;
    // The first image is being made and the others wait for it.
    bool anchor_pending = false;
    bool anchor_failed = false;
    std::string anchor_error;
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
        return key_rejected || fatal || anchor_failed || cost_limit_reached() ||
               (cancellation != nullptr && cancellation->stop_requested());
    }

    bool cost_limit_reached() const {
        if (!max_cost_usd) {
            return false;
        }
        const std::optional<double> spent = cost.total();
        return spent && *spent >= *max_cost_usd;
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
        std::shared_ptr<const std::vector<ReferenceImage>> references;
        bool anchor = false;
        {
            std::unique_lock lock(state.mutex);
            // The other images are drawn after the first: none starts before it is saved.
            state.changed.wait(lock, [&state] {
                return state.next_image == 0 || !state.anchor_pending || state.abandoning() ||
                       state.stopping();
            });
            if (state.abandoned || state.abandoning() || state.stopping() ||
                state.next_image >= state.total_images) {
                break;
            }
            index = state.next_image++;
            references = state.references;
            anchor = index == 0 && state.anchor_pending;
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
        std::optional<ReferenceImage> anchor_image;
        std::string anchor_error;
        bool rejected = false;
        bool model_gone = false;
        std::exception_ptr fatal;
        try {
            generate_with_retries(
                ImageRequest{state.registry, state.pause, batch.provider, prompt, image_path,
                             batch.model, batch.aspect_ratio, batch.style, batch.api_key,
                             prompt_index, variation_index, image_label, status, &state.rate_limit,
                             &state.cost, &batch.output, references.get()});
            event.saved = true;
            // Saved under the extension of what the service sent.
            if (auto saved = find_variation_image(state.pack_folder, prompt_index, variation_index,
                                                  batch.variations)) {
                event.file = std::move(*saved);
            }
            if (anchor) {
                auto loaded = load_reference_image(event.file);
                if (auto* image = std::get_if<ReferenceImage>(&loaded)) {
                    anchor_image = std::move(*image);
                } else {
                    anchor_error = std::get<ReferenceProblem>(loaded).message;
                }
            }
        } catch (const ImageFailed& failure) {
            event.error = failure.error;
            anchor_error = failure.error;
        } catch (const InvalidApiKeyError& error) {
            rejected = true;
            model_gone = dynamic_cast<const ModelUnavailableError*>(&error) != nullptr;
            event.error = rejection_status(error);
        } catch (...) {
            fatal = std::current_exception();
        }

        std::unique_lock lock(state.mutex);
        if (state.abandoned) {
            break;
        }
        --state.in_flight;
        if (anchor) {
            state.anchor_pending = false;
            if (anchor_image) {
                auto grown = std::make_shared<std::vector<ReferenceImage>>(*state.references);
                grown->push_back(std::move(*anchor_image));
                state.references = std::move(grown);
            } else if (!rejected && !fatal) {
                state.anchor_failed = true;
                state.anchor_error = anchor_error;
            }
        }
        if (rejected) {
            if (!state.key_rejected) {
                state.rejection = event.error;
                state.model_unavailable = model_gone;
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
                safe_print("[Saved] " + event.file.string());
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

// The references every request starts with, the pack's copies of them written first. With
// the first image as a reference: when this run makes it, the others wait for it; when the
// pack already holds it, it joins the references now. Throws when the copies cannot be
// written or the pack's first image cannot be sent as a reference.
std::shared_ptr<const std::vector<ReferenceImage>> prepare_references(const BatchRequest& batch,
                                                                      BatchState& state,
                                                                      bool finishing) {
    auto references = std::make_shared<std::vector<ReferenceImage>>(batch.references);
    if (!finishing && !references->empty()) {
        save_pack_references(state.pack_folder, *references);
        safe_print("[References] " + std::to_string(references->size()) + " saved in " +
                   (state.pack_folder / REFERENCES_FOLDER_NAME).string());
    }
    if (batch.anchor_first) {
        if (state.positions.front() == 0) {
            state.anchor_pending = true;
        } else {
            const auto first = find_variation_image(state.pack_folder, 1, 1, batch.variations);
            auto loaded = load_reference_image(
                first.value_or(variation_image_path(state.pack_folder, 1, 1, batch.variations)));
            if (auto* problem = std::get_if<ReferenceProblem>(&loaded)) {
                throw std::runtime_error(
                    "The pack's first image cannot be the reference for the "
                    "rest: " +
                    problem->message);
            }
            references->push_back(std::get<ReferenceImage>(std::move(loaded)));
        }
    }
    return references;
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

    // The pack is locked for the whole run, a new one from the moment it exists: another run
    // that finished it meanwhile would request, pay for and replace the same images.
    std::optional<PackLock> lock;
    StartedPack started;
    if (finishing != nullptr) {
        lock.emplace(finishing->folder);
        remove_pack_leftovers(finishing->folder);
        // Chosen only now that the pack is ours: a run that held it until a moment ago may have
        // saved some of them.
        state->positions =
            missing_positions(finishing->folder, state->prompt_count, batch.variations);
        if (state->positions.empty()) {
            // Nothing missing: the pack is left exactly as it is.
            outcome.nothing_missing = true;
            outcome.result.prompt_count = state->prompt_count;
            outcome.result.pack_folder = finishing->folder.string();
            return outcome;
        }
        if (options.on_positions_chosen) {
            options.on_positions_chosen(state->positions);
        }
        started =
            resume_pack(*finishing, state->positions.size(), batch.provider, batch.model, status);
    } else {
        state->positions.resize(static_cast<std::size_t>(all_images));
        std::iota(state->positions.begin(), state->positions.end(), 0);
        started = start_pack(batch.prompts, batch.output_folder, batch.project_name, batch.provider,
                             batch.model, lock, status);
    }
    state->total_images = static_cast<int>(state->positions.size());
    state->pack_folder = started.pack.path;
    const auto discard_unused_pack = [&] {
        if (finishing == nullptr) {
            lock.reset();
            remove_unused_pack(started.pack.path, 0);
        }
    };
    try {
        state->references = prepare_references(batch, *state, finishing != nullptr);
    } catch (...) {
        discard_unused_pack();
        throw;
    }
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
        outcome.model_unavailable = state->model_unavailable;
        if (outcome.key_rejected) {
            outcome.error =
                state->rejection.empty() ? std::string(INVALID_API_KEY_STATUS) : state->rejection;
        }
        outcome.not_requested = state->total_images - state->next_image;
        outcome.stopped = state->cancellation != nullptr && state->cancellation->stop_requested() &&
                          outcome.not_requested > 0;
        outcome.anchor_failed = state->anchor_failed && !outcome.key_rejected && !state->fatal;
        if (outcome.anchor_failed && !outcome.abandoned) {
            outcome.error =
                "The first image failed, so the rest of the pack, which was to be "
                "drawn after it, was not requested: " +
                state->anchor_error;
        }
        outcome.cost_limit_reached = !outcome.key_rejected && !state->fatal &&
                                     outcome.not_requested > 0 && state->cost_limit_reached();
        if (outcome.cost_limit_reached && !outcome.stopped) {
            outcome.error = "Cost limit reached: " + format_cost(*counts.cost_usd) + " of " +
                            format_cost(*options.max_cost_usd);
        }
    }
    if (!options.price_memory_folder.empty() && counts.cost_usd && counts.generated > 0) {
        if (const auto model = find_catalogue_model(batch.provider, batch.model)) {
            remember_run_cost(options.price_memory_folder, batch.provider, model->id,
                              counts.generated, *counts.cost_usd);
        }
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

    const bool failed = !outcome.abandoned && state->fatal;
    const BatchEndKind how = failed                 ? BatchEndKind::Failed
                             : outcome.key_rejected ? BatchEndKind::KeyRejected
                             : outcome.abandoned    ? BatchEndKind::Abandoned
                                                    : BatchEndKind::RanToEnd;
    const BatchEndingPlan plan =
        plan_batch_ending(how, finishing != nullptr, options.early_end, counts.generated > 0);
    if (failed) {
        try {
            std::rethrow_exception(state->fatal);
        } catch (const std::exception& error) {
            outcome.error = message_of(error);
        } catch (...) {
            outcome.error = "An unexpected failure ended the batch.";
        }
    }
    const bool reported = !plan.throw_failure && !plan.remove_pack;
    if (reported) {
        forward("Saving files...");
    }
    std::string record_error;
    if (plan.record != RecordCount::None) {
        const int images_in_pack =
            plan.record == RecordCount::SavedThisRun
                ? counts.generated
                : all_images -
                      static_cast<int>(missing_positions(started.pack.path, state->prompt_count,
                                                         batch.variations)
                                           .size());
        try {
            write_record(started, batch.aspect_ratio, batch.style, counts, images_in_pack,
                         {pack_reference_paths(batch.references), batch.anchor_first});
        } catch (const std::exception& error) {
            record_error = "Could not write metadata.json: " + message_of(error);
            safe_print("[Error] " + record_error);
            // The window hears of it as the failure of the batch; a failure that ended the
            // batch already is the one to report.
            if (reported && options.early_end == EarlyEnd::Throw) {
                throw;
            }
        }
    }
    if (plan.remove_pack) {
        discard_unused_pack();
    }
    if (plan.throw_failure) {
        if (how == BatchEndKind::KeyRejected) {
            forward(outcome.error);
            if (outcome.model_unavailable) {
                throw ModelUnavailableError(outcome.error);
            }
            throw InvalidApiKeyError(outcome.error);
        }
        std::rethrow_exception(state->fatal);
    }
    if (plan.remove_pack) {
        // A rejected key before any image: the pack is gone, and the result names no folder.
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
    outcome.result = summarise_batch(started, std::move(counts), forward);
    if (!record_error.empty()) {
        // The images are saved and stay; the record that names them is what is missing.
        outcome.record_not_written = true;
        if (outcome.error.empty()) {
            outcome.error = record_error;
        }
        forward(record_error);
    }
    if (!outcome.error.empty() && outcome.error != record_error) {
        forward(outcome.error);
    }
    return outcome;
}

}  // namespace orvanta
