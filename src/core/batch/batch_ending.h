#pragma once

// How a batch ends, decided in one place: from the way it ended, whether it made a new pack or
// finished one, and the front end's way of hearing about early endings, which record the pack
// gets with which count, whether the pack goes, and whether the failure is thrown.

#include "core/batch/batch_driver.h"

namespace orvanta {

enum class BatchEndKind {
    // Every image requested was answered, or the user stopped new requests and those in
    // flight finished.
    RanToEnd,
    // The user abandoned the requests still in flight: they are not waited for.
    Abandoned,
    // The service refused the key or denied access; no image was requested after that.
    KeyRejected,
    // A failure of no known kind ended the batch (a disk that went away, an unexpected error).
    Failed,
};

enum class RecordCount {
    // metadata.json is not written.
    None,
    // It counts the images this run saved: all that a new pack holds.
    SavedThisRun,
    // It counts every whole image the pack holds, earlier runs' included.
    HeldByPack,
};

struct BatchEndingPlan {
    RecordCount record = RecordCount::None;
    // The new pack folder is removed (it holds no image).
    bool remove_pack = false;
    // The failure reaches the caller as an exception instead of as the outcome's `error`.
    bool throw_failure = false;
};

// `saved_this_run`: at least one image of this run was saved.
BatchEndingPlan plan_batch_ending(BatchEndKind how, bool finishing_pack, EarlyEnd front_end,
                                  bool saved_this_run);

}  // namespace orvanta
