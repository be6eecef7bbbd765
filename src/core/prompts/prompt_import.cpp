#include "core/prompts/prompt_import.h"

#include <system_error>

#include "core/prompts/prompt_parser.h"
#include "core/text/text_encoding.h"

namespace orvanta {

namespace {

// The system's description, its error number and the file, e.g.
// "No such file or directory (error 2): /home/me/prompts.txt".
std::string describe(const std::filesystem::filesystem_error& error) {
    return error.code().message() + " (error " + std::to_string(error.code().value()) +
           "): " + error.path1().string();
}

}  // namespace

PromptFileImport import_prompt_file(const std::filesystem::path& path) {
    PromptFileImport result;
    std::string text;
    try {
        text = read_text(path);
    } catch (const std::filesystem::filesystem_error& error) {
        result.error = describe(error);
        return result;
    } catch (const std::system_error& error) {
        result.error = error.what();
        return result;
    } catch (const DecodingError&) {
        // Shown like a file that cannot be opened: decoding it anyway would put replacement
        // characters into the prompts without the user noticing.
        result.error = "The file is not UTF-8 text: " + path.string();
        return result;
    }
    result.prompts = parse_prompts(text);
    result.outcome = result.prompts.empty() ? PromptFileImport::Outcome::no_prompts
                                            : PromptFileImport::Outcome::loaded;
    return result;
}

}  // namespace orvanta
