#include "cli/generate_command.h"

#include <exception>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>
#include <variant>

#include "cli/batch_report.h"
#include "cli/choices.h"
#include "cli/exit_codes.h"
#include "cli/key_commands.h"
#include "cli/progress.h"
#include "services/auth_messages.h"
#include "services/exceptions.h"
#include "services/parallel_batch.h"
#include "services/prompt_parser.h"
#include "ui/components/prompt_import.h"
#include "unicode.h"

namespace orvanta::cli {

namespace {

// The prompts, or the message for an unusable input.
std::variant<std::vector<std::string>, std::string> read_prompts(const std::string& file,
                                                                 std::istream& in) {
    if (file == "-") {
        const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!unicode::is_valid_utf8(raw)) {
            return std::string("Standard input is not UTF-8 text.");
        }
        // Line ends as a file read would give them: CR LF and a lone CR become LF.
        std::string text;
        text.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            text.push_back(raw[i] == '\r' ? '\n' : raw[i]);
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
                ++i;
            }
        }
        std::vector<std::string> prompts = parse_prompts(text);
        if (prompts.empty()) {
            return std::string("Standard input holds no prompt.");
        }
        return prompts;
    }
    const ui::PromptFileImport imported = ui::import_prompt_file(file);
    switch (imported.outcome) {
        case ui::PromptFileImport::Outcome::loaded:
            return imported.prompts;
        case ui::PromptFileImport::Outcome::no_prompts:
            return "The prompt file holds no prompt: " + file;
        case ui::PromptFileImport::Outcome::unreadable:
            break;
    }
    return "Cannot read the prompt file. " + imported.error;
}

std::string failure_line(const ImageEvent& image) {
    return "[Failed] Prompt " + std::to_string(image.prompt_index) + " variation " +
           std::to_string(image.variation_index) + ": " + image.error;
}

// Marks the time a batch runs, for Ctrl+C.
class RunningFlag {
  public:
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

int generate(const GenerateArguments& args, CliStreams& streams, CliServices& services) {
    auto resolved = resolve_choices(args, services.home_dir);
    if (const auto* message = std::get_if<std::string>(&resolved)) {
        streams.err << *message << '\n';
        return EXIT_USAGE;
    }
    const BatchChoices& choices = std::get<BatchChoices>(resolved);

    auto read = read_prompts(args.prompt_file, streams.in);
    if (const auto* message = std::get_if<std::string>(&read)) {
        streams.err << *message << '\n';
        return EXIT_NO_INPUT;
    }

    std::optional<std::string> api_key = find_api_key(args.api_key_file, streams, services);
    if (!api_key) {
        return EXIT_NOTHING_SAVED;
    }

    BatchRequest batch;
    batch.prompts = std::move(std::get<std::vector<std::string>>(read));
    batch.output_folder = choices.output_folder;
    batch.project_name = choices.project;
    batch.provider = choices.service;
    batch.model = choices.model;
    batch.api_key = std::move(*api_key);
    batch.aspect_ratio = choices.aspect;
    batch.variations = choices.variations;
    batch.style = choices.style;

    ProgressReporter progress(streams.err, streams.err_is_terminal, args.quiet, services.clock);
    if (!args.quiet) {
        progress.message(std::to_string(batch.prompts.size() * batch.variations) + " images from " +
                         std::to_string(batch.prompts.size()) + " prompts with " + batch.provider +
                         " " + batch.model + ", " + std::to_string(choices.jobs) +
                         (choices.jobs == 1 ? " request" : " requests") + " at a time.");
    }

    ParallelBatchOptions options;
    options.jobs = choices.jobs;
    options.cancellation = services.cancellation;
    options.on_image = [&progress](const ImageEvent& image, int finished, int total) {
        progress.image_done(finished, total, image.saved, failure_line(image));
    };
    options.on_key_rejected = [&progress](int in_flight) {
        progress.message(std::string(INVALID_API_KEY_STATUS) + ": no new requests" +
                         (in_flight > 0
                              ? "; waiting for the " + std::to_string(in_flight) + " in flight"
                              : std::string()) +
                         ".");
    };

    BatchEnd end;
    try {
        const RunningFlag running(services.batch_running);
        end.outcome = generate_batch_parallel(*services.providers, services.pause, batch, options);
    } catch (const std::filesystem::filesystem_error& error) {
        progress.finish();
        streams.err << "Cannot write the pack folder: " << error.code().message() << ": "
                    << error.path1().string() << '\n';
        return EXIT_NOTHING_SAVED;
    } catch (const std::exception& error) {
        progress.finish();
        streams.err << message_of(error) << '\n';
        return EXIT_NOTHING_SAVED;
    }
    progress.finish();
    end.interrupted = services.cancellation != nullptr && services.cancellation->stop_requested();
    if (!args.quiet || end.interrupted || end.outcome.key_rejected) {
        write_summary(streams.err, end);
    }
    write_result(streams.out, end, args.json);
    return exit_code_for(end);
}

}  // namespace orvanta::cli
