/*
 * Splits text into trimmed prompts at blank or white-space-only lines, and formats a list back
 * into editor text and into a count label. parse_prompts trims the whole text, then walks from LF
 * to LF, cutting a piece wherever the following line holds only white space. add_piece trims each
 * piece and drops empty ones, so the list never holds an empty prompt.
 */
#include "core/prompts/prompt_parser.h"

#include "core/text/unicode.h"

namespace orvanta {

namespace {

// Trimmed before the empty test, so a piece of white space alone adds nothing.
void add_piece(std::vector<std::string>& prompts, std::string_view piece) {
    const std::string_view trimmed = unicode::trim(piece);
    if (!trimmed.empty()) {
        prompts.emplace_back(trimmed);
    }
}

}  // namespace

std::vector<std::string> parse_prompts(std::string_view text) {
    std::vector<std::string> prompts;
    const std::string_view body = unicode::trim(text);
    std::size_t piece_start = 0;
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t lf = body.find('\n', pos);
        if (lf == std::string_view::npos) {
            break;
        }
        // A separator is LF, whitespace, LF, made as long as possible: it ends at the last LF
        // inside the whitespace run that follows.
        const std::size_t run_end = lf + 1 + unicode::whitespace_run(body, lf + 1);
        // The search stops at run_end, so last_lf is never below lf. It is above lf only when a
        // second LF lies in the white space; for "a\nb" it equals lf and the loop moves on.
        const std::size_t last_lf = body.substr(0, run_end).rfind('\n');
        if (last_lf > lf) {
            add_piece(prompts, body.substr(piece_start, lf - piece_start));
            piece_start = last_lf + 1;
            pos = last_lf + 1;
        } else {
            pos = lf + 1;
        }
    }
    // The piece after the last separator, or the whole body when there is none.
    add_piece(prompts, body.substr(piece_start));
    return prompts;
}

std::string format_prompts_for_editor(const std::vector<std::string>& prompts) {
    std::string text;
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        if (i > 0) {
            text += "\n\n";
        }
        text += prompts[i];
    }
    return text;
}

// Only 1 takes the singular; 0 gives "0 prompts detected".
std::string format_prompt_count(int count) {
    return count == 1 ? "1 prompt detected" : std::to_string(count) + " prompts detected";
}

std::string format_prompt_count_status(int count) {
    return format_prompt_count(count);
}

}  // namespace orvanta
