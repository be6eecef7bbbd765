#pragma once

// The window's way into the batch driver. A batch runs on a worker thread of its own; the
// core's callbacks arrive there and leave as this object's signals on the UI thread, in the
// order they happened. News that arrives after the runner (with its window) is gone is
// dropped, and the worker never touches anything of the window: a batch may outlive it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <functional>

#include <QObject>

#include "core/batch/batch_driver.h"
#include "core/batch/generation_result.h"
#include "core/batch/image_generator.h"
#include "core/batch/thread_start.h"
#include "core/providers/adapters/dispatch.h"

namespace orvanta::ui {

class BatchRunner : public QObject {
    Q_OBJECT
  public:
    // `price_memory_folder`: the settings folder, whose price memory learns what each batch
    // cost per saved image (the quotes of later batches use it); empty: nothing is remembered.
    BatchRunner(std::shared_ptr<const ProviderRegistry> providers, PauseFunction pause,
                ThreadStarter start_thread, std::filesystem::path price_memory_folder = {},
                QObject* parent = nullptr);

    // Starts the batch with `jobs` requests in flight (1: one image at a time, in batch
    // order). Throws std::system_error when no thread could be started for it; nothing has run
    // then.
    void start(BatchRequest request, int jobs = 1);

    // Starts a run that requests the images `pack` is still missing, into that pack, `jobs` at
    // a time. The pack's own record gives the size, style and variations, and the pack its
    // reference images and anchor (finishing_request); `made_with` gives them when the pack
    // has no record, and the service, model, key and image options in any case. The pack is read on the worker thread. Throws std::system_error like start().
    void finish_pack(std::filesystem::path pack, BatchRequest made_with, int jobs = 1);

  Q_SIGNALS:
    void status_changed(const std::string& message);
    // A run that finishes a pack holds it and is about to request its missing images: the
    // request as the worker runs it (the pack and its prompts), without its key, and the
    // positions still missing, chosen under the pack's lock. Not emitted when nothing is
    // missing: `finished` then comes with a result of no images. A new batch's plan is the
    // caller's own request and is not repeated.
    void finishing_planned(const orvanta::BatchRequest& request, const std::vector<int>& positions);
    // The service refused the key (or denied access, or does not serve the model) while other
    // requests were in flight: none starts any more, and `in_flight` are still awaited. Only
    // with several requests in flight; `failed` follows once they have ended.
    void key_rejected(const std::string& message, int in_flight);
    // One image is done, saved or failed after all attempts; progress_changed follows.
    void image_finished(const orvanta::ImageEvent& image);
    void progress_changed(int finished, int total);
    // The batch ran to its end (images may have failed).
    void finished(const orvanta::BatchGenerationResult& result);
    // The batch ended early: `auth` for a refused key or denied access. `shown` is the status
    // line's text.
    void failed(bool auth, const std::string& shown);

  private:
    // Runs `make_request` and then the batch it gives on a worker thread.
    void _run(std::function<BatchRequest()> make_request, int jobs);

    std::shared_ptr<const ProviderRegistry> _providers;
    PauseFunction _pause;
    ThreadStarter _start_thread;
    std::filesystem::path _price_memory_folder;
};

}  // namespace orvanta::ui
