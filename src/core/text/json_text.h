#pragma once

// JSON text: what the program writes to its own files and reads back from them and from the
// services. Member order is kept both ways.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvanta {

// JSON value that keeps the order of object members.
using Json = nlohmann::ordered_json;

// Malformed JSON text (a leading byte-order mark included).
class JsonSyntaxError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Standard JSON, non-ASCII unescaped. With an indent: one member per line; without: one
// line with ", " and ": " separators. No line end after the last bracket.
std::string dumps_json(const Json& value, std::optional<int> indent = std::nullopt);

// Parses JSON text; NaN, Infinity and -Infinity are accepted as numbers, a duplicate key takes
// the last value. Throws JsonSyntaxError.
Json loads_json(std::string_view text);

}  // namespace orvanta
