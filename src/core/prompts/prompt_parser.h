#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// Prompts are separated by one or more blank lines; each is trimmed, none is empty.
std::vector<std::string> parse_prompts(std::string_view text);
// The canonical text of a list: prompts joined by one empty line.
std::string format_prompts_for_editor(const std::vector<std::string>& prompts);
// "1 prompt detected" / "{count} prompts detected".
std::string format_prompt_count(int count);
std::string format_prompt_count_status(int count);

}  // namespace orvanta
