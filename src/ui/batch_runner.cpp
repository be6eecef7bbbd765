/*
 * Runs a batch on a detached worker thread and turns the core driver's callbacks into this
 * object's signals on the UI thread. start and finish_pack differ only in the function that makes
 * the request: a new batch hands back the caller's request, while finishing reads the pack on the
 * worker. Every callback posts through a guarded pointer, so news for a runner already destroyed
 * is dropped. Each error that ends the batch is caught by type and becomes one failed signal plus
 * a logged line.
 */
#include "ui/batch_runner.h"

#include <exception>
#include <functional>
#include <thread>
#include <utility>

#include <QPointer>

#include "core/batch/finishing_request.h"
#include "core/pack/pack_finishing.h"
#include "core/pack/pack_lock.h"
#include "core/pack/pack_reading.h"
#include "core/providers/exceptions.h"
#include "core/text/text_encoding.h"
#include "ui/ui_thread.h"

namespace orvanta::ui {

BatchRunner::BatchRunner(std::shared_ptr<const ProviderRegistry> providers, PauseFunction pause,
                         ThreadStarter start_thread, std::filesystem::path price_memory_folder,
                         QObject* parent)
    : QObject(parent),
      _providers(std::move(providers)),
      _pause(std::move(pause)),
      _start_thread(std::move(start_thread)),
      _price_memory_folder(std::move(price_memory_folder)) {}

void BatchRunner::start(BatchRequest request, int jobs) {
    // The request is captured by value and returned when the worker calls the function.
    _run([request = std::move(request)] { return request; }, jobs);
}

void BatchRunner::finish_pack(std::filesystem::path pack, BatchRequest made_with, int jobs) {
    _run(
        [pack = std::move(pack), made_with = std::move(made_with)] {
            // Reading here, on the worker, keeps a slow read off the window, and a PackReadError
            // lands in the worker's catch clauses.
            return finishing_request(read_saved_pack(pack), made_with);
        },
        jobs);
}

void BatchRunner::_run(std::function<BatchRequest()> make_request, int jobs) {
    // The worker holds only this guarded pointer to the runner, never the runner itself, because
    // the batch may outlive it.
    const QPointer<BatchRunner> runner(this);
    // The worker owns copies of everything it uses.
    auto batch = [runner, providers = _providers, pause = _pause,
                  price_memory_folder = _price_memory_folder,
                  make_request = std::move(make_request), jobs] {
        BatchOptions options;
        options.jobs = jobs;
        options.price_memory_folder = price_memory_folder;
        options.early_end = EarlyEnd::Throw;
        options.on_status = [runner](const std::string& message) {
            post_to(runner, [message](BatchRunner& r) { Q_EMIT r.status_changed(message); });
        };
        options.on_image = [runner](const ImageEvent& image, int finished, int total) {
            // Both signals are emitted in one posted call, so progress_changed comes right after
            // its image_finished.
            post_to(runner, [image, finished, total](BatchRunner& r) {
                Q_EMIT r.image_finished(image);
                Q_EMIT r.progress_changed(finished, total);
            });
        };
        options.on_key_rejected = [runner](const std::string& message, int in_flight) {
            // With nothing else in flight the end follows at once and says it all.
            if (in_flight > 0) {
                post_to(runner, [message, in_flight](BatchRunner& r) {
                    Q_EMIT r.key_rejected(message, in_flight);
                });
            }
        };
        const auto fail = [runner](bool auth, const std::string& shown, const std::string& logged) {
            post_to(runner, [auth, shown](BatchRunner& r) { Q_EMIT r.failed(auth, shown); });
            safe_print("[Error] " + logged);
        };
        try {
            const BatchRequest request = make_request();
            // Only a finishing run announces its plan; the copy sent to the UI thread has its key
            // cleared.
            if (request.finish) {
                BatchRequest planned = request;
                planned.api_key.clear();
                options.on_positions_chosen =
                    [runner, planned = std::move(planned)](const std::vector<int>& positions) {
                        post_to(runner, [planned, positions](BatchRunner& r) {
                            Q_EMIT r.finishing_planned(planned, positions);
                        });
                    };
            }
            BatchOutcome outcome = run_image_batch(*providers, pause, request, options);
            post_to(runner, [result = std::move(outcome.result)](BatchRunner& r) {
                Q_EMIT r.finished(result);
            });
            if (outcome.anchor_failed) {
                // Why nothing after the first image was asked for: the last word on the line.
                post_to(runner, [message = outcome.error](BatchRunner& r) {
                    Q_EMIT r.status_changed(message);
                });
            }
        } catch (const InvalidApiKeyError& error) {
            // A refused key is the only case flagged auth.
            fail(true, message_of(error), message_of(error));
        } catch (const PackBusyError& error) {
            fail(false, error.what(), error.what());
        } catch (const PackReadError& error) {
            fail(false, error.what(), error.what());
        } catch (const ProviderNotImplementedError& error) {
            fail(false, message_of(error), message_of(error));
        } catch (const NetworkError& error) {
            fail(false, message_of(error), message_of(error));
        } catch (const ImageGenerationError& error) {
            fail(false, message_of(error), message_of(error));
        } catch (const std::exception& error) {
            fail(false, "Unknown error. " + message_of(error), message_of(error));
        } catch (...) {
            // A throw that is not a std::exception carries no message, so a fixed text is shown
            // and logged.
            fail(false, "Unknown error. An unexpected failure ended the batch.",
                 "An unexpected failure ended the batch.");
        }
    };
    // The starter may throw std::system_error before anything has run, which then reaches the
    // caller of start or finish_pack.
    std::thread worker = orvanta::start_thread(_start_thread, std::move(batch));
    // Never joined: a batch still running must not keep the process alive at close.
    worker.detach();
}

}  // namespace orvanta::ui
