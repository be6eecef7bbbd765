#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvanta {

// Style names in menu order; "None" first.
extern const std::vector<std::string> STYLE_OPTIONS;
// Suffix per style; "None" has no entry.
extern const std::map<std::string, std::string> STYLE_SUFFIXES;

// The prompt, ", " and the style's suffix; unchanged for "None" or an unknown style.
std::string enhance_prompt(const std::string& prompt, const std::string& style);

}  // namespace orvanta
