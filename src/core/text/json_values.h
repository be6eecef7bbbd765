#pragma once

// How the program reads values out of JSON it did not write: service answers and hand-edited
// settings.

#include <optional>
#include <string>
#include <string_view>

#include "core/text/json_text.h"

namespace orvanta {

// A value "is set" unless it is null, false, zero, "", [] or {}.
bool json_is_set(const Json& value);
// The text form of a value: a string itself, null as the empty text, anything else as its
// JSON text.
std::string json_text_form(const Json& value);
// The named member of an object when it is set, otherwise nullptr.
const Json* json_set_member(const Json& object, const char* name);
// The JSON value of a body, or nothing when the body is not UTF-8 JSON.
std::optional<Json> parse_json_body(std::string_view body);

}  // namespace orvanta
