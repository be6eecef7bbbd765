/*
 * Runs one image batch for a command while progress goes to standard error and the batch-running
 * flag is raised, then reports it through the batch_report functions. run_batch wires a
 * ProgressReporter into the BatchOptions callbacks, calls run_image_batch, and turns any exception
 * into an early end that still prints the JSON result when --json was asked. A pack being finished
 * gets its opening line only once the batch has chosen the missing positions, and its own folder
 * is kept in the result.
 */
#include "cli/batch_run.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <ostream>
#include <vector>

#include "cli/batch_report.h"
#include "cli/exit_codes.h"
#include "cli/progress.h"
#include "core/pack/pack_finishing.h"
#include "core/pack/pack_lock.h"
#include "core/providers/exceptions.h"
#include "core/settings/settings.h"

namespace orvanta::cli {

namespace {

// For example, prompt 2, variation 1 and error "timeout" give "[Failed] Prompt 2 variation 1:
// timeout".
std::string failure_line(const ImageEvent& image) {
    return "[Failed] Prompt " + std::to_string(image.prompt_index) + " variation " +
           std::to_string(image.variation_index) + ": " + image.error;
}

// Marks the time a batch runs, for Ctrl+C.
class RunningFlag {
  public:
    // Sets the shared flag on construction and clears it in the destructor, so the flag drops back
    // to false however run_image_batch leaves, including by an exception; a null flag makes both a
    // no-op.
    explicit RunningFlag(std::atomic<bool>* flag) : _flag(flag) {
        if (_flag != nullptr) {
            *_flag = true;
        }
    }
    ~RunningFlag() {
        if (_flag != nullptr) {
            *_flag = false;
        }
    }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

  private:
    std::atomic<bool>* _flag;
};

}  // namespace

// Only a jobs value of exactly 1 takes the singular; any other number, 0 included, takes
// "requests".
std::string requests_at_a_time(int jobs) {
    return std::to_string(jobs) + (jobs == 1 ? " request" : " requests") + " at a time";
}

int run_batch(const BatchRequest& batch, const BatchRunSettings& settings, CliStreams& streams,
              CliServices& services) {
    ProgressReporter progress(streams.err, streams.err_is_terminal, settings.quiet, services.clock);
    // A finishing run with a finishing_line skips opening_line here: its own line waits for
    // on_positions_chosen, because the missing count is not known until the batch holds the pack.
    if (!settings.quiet && !(batch.finish && settings.finishing_line)) {
        progress.message(settings.opening_line);
    }

    BatchOptions options;
    if (!settings.quiet && batch.finish && settings.finishing_line) {
        // This callback and the ones below capture progress by reference, so they are only usable
        // while this call's progress exists, which covers run_image_batch.
        options.on_positions_chosen = [&](const std::vector<int>& positions) {
            progress.message(settings.finishing_line(positions.size()));
        };
    }
    options.jobs = settings.jobs;
    options.max_cost_usd = settings.max_cost_usd;
    options.price_memory_folder = settings_folder(services.home_dir);
    options.cancellation = services.cancellation;
    options.on_image = [&progress](const ImageEvent& image, int finished, int total) {
        progress.image_done(finished, total, image.saved, failure_line(image));
    };
    // For example, message "Key rejected" with 2 in flight gives "Key rejected: no new requests;
    // waiting for the 2 in flight."; with none in flight the waiting part is dropped.
    options.on_key_rejected = [&progress](const std::string& message, int in_flight) {
        progress.message(message + ": no new requests" +
                         (in_flight > 0
                              ? "; waiting for the " + std::to_string(in_flight) + " in flight"
                              : std::string()) +
                         ".");
    };

    BatchEnd end;
    // A batch that ended before any image was saved still answers a script with --json.
    const auto ended_early = [&](const std::string& message, int code) {
        progress.finish();
        streams.err << message << '\n';
        BatchGenerationResult& result = end.outcome.result;
        end.outcome.error = message;
        result.variations = batch.variations;
        result.prompt_count = static_cast<int>(batch.prompts.size());
        if (batch.finish) {
            // The pack being finished is never removed; what it misses was not looked at.
            result.pack_folder = batch.finish->folder.string();
        } else {
            // For a new pack the total is prompts times variations, e.g. 3 prompts with 4
            // variations gives 12; a finishing pack keeps a total of 0 since its missing count was
            // never read.
            result.total_images = result.prompt_count * batch.variations;
        }
        if (settings.json) {
            write_result(streams.out, end, true);
        }
        return code;
    };
    try {
        // The flag object lives only inside the try block, so the flag is already false when any
        // catch clause runs.
        const RunningFlag running(services.batch_running);
        end.outcome = run_image_batch(*services.providers, services.pause, batch, options);
    } catch (const PackBusyError& error) {
        return ended_early(error.what(), EXIT_PACK_BUSY);
    } catch (const std::filesystem::filesystem_error& error) {
        return ended_early("Cannot write the pack folder: " + error.code().message() + ": " +
                               error.path1().string(),
                           EXIT_NOTHING_SAVED);
    } catch (const std::exception& error) {
        return ended_early(message_of(error), EXIT_NOTHING_SAVED);
    } catch (...) {
        return ended_early("An unexpected failure ended the batch.", EXIT_NOTHING_SAVED);
    }
    progress.finish();
    if (end.outcome.nothing_missing) {
        // Another run saved what was missing while this one waited to start.
        if (!settings.quiet) {
            streams.err << NOTHING_MISSING_LINE << '\n';
        }
        // Only variations is filled in here; no summary is written, and the run counts as all
        // saved.
        end.outcome.result.variations = batch.variations;
        write_result(streams.out, end, settings.json);
        return EXIT_ALL_SAVED;
    }
    if (batch.finish && end.outcome.result.pack_folder.empty()) {
        // Even when the key was rejected at once: the pack being finished stays where it was.
        end.outcome.result.pack_folder = batch.finish->folder.string();
    }
    // Interruption is read from the cancellation token after the batch returns, not from the
    // outcome.
    end.interrupted = services.cancellation != nullptr && services.cancellation->stop_requested();
    // Quiet hides the summary only when the batch was neither interrupted nor ended with an error.
    if (!settings.quiet || end.interrupted || !end.outcome.error.empty()) {
        write_summary(streams.err, end);
    }
    write_result(streams.out, end, settings.json);
    return exit_code_for(end);
}

}  // namespace orvanta::cli
