// parse_prompts on any text: every prompt is non-empty and trimmed, and the editor's form of
// the prompts parses back to the same prompts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/prompts/prompt_parser.h"
#include "core/text/unicode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto prompts = orvanta::parse_prompts(text);
    for (const auto& prompt : prompts) {
        if (prompt.empty() || orvanta::unicode::trim(prompt) != prompt) {
            orvanta::fuzz::broken("a prompt is empty or not trimmed");
        }
    }
    if (orvanta::parse_prompts(orvanta::format_prompts_for_editor(prompts)) != prompts) {
        orvanta::fuzz::broken("the editor's form parses to other prompts");
    }
    return 0;
}
