#pragma once

// The request of a run that finishes a pack, as the window's "Retry failed" makes it: the
// pack's own prompts, size, style, variations, references and anchor, whatever the window
// shows now; the service, model, key and output options of the window's current choice.

#include "core/batch/batch_driver.h"
#include "core/pack/pack_reading.h"

namespace orvanta {

// Throws PackReadError when the pack's reference copies cannot be sent again (gone, damaged,
// a link). Without a record, the size, style, variations and anchor are `made_with`'s.
BatchRequest finishing_request(SavedPack pack, BatchRequest made_with);

}  // namespace orvanta
