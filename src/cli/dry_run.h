#pragma once

// `generate --dry-run` and the cost limit's check before a run: what a batch would ask for and
// what it would cost, without requesting an image or making a folder.

#include <optional>
#include <string>

#include "cli/cli.h"
#include "core/batch/batch_driver.h"
#include "core/offer/quote.h"

namespace orvanta::cli {

// The batch's quote, from the installed catalogue and the home folder's price memory.
Quote quote_for(const BatchRequest& batch, int images, CliServices& services);

// Prints the plan on `streams.out` (one JSON object with `json`); asks OpenRouter for the
// key's remaining credit when there is a key. Returns the exit code.
int print_plan(const BatchRequest& batch, bool json, CliStreams& streams, CliServices& services);

// The message refusing a run whose known quote is above `max_cost_usd`; nothing when it may run.
std::optional<std::string> quote_above_limit(const Quote& quote, double max_cost_usd);

}  // namespace orvanta::cli
