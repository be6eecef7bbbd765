/*
 * Reads loosely typed JSON from services and settings. json_is_set gives each value type a
 * truthiness. json_set_member uses it to treat null, zero or empty members as absent.
 * json_text_form flattens any value to text. parse_json_body turns a body into a value, or into
 * nothing instead of an exception.
 */
#include "core/text/json_values.h"

#include "core/text/unicode.h"

namespace orvanta {

bool json_is_set(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
        case Json::value_t::binary:
            return !value.empty();
    }
    return false;
}

std::string json_text_form(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_null()) {
        return {};
    }
    return dumps_json(value);
}

const Json* json_set_member(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !json_is_set(*found)) {
        return nullptr;
    }
    return &*found;
}

std::optional<Json> parse_json_body(std::string_view body) {
    // Checked first because the reader copies unescaped string bytes as they stand and would let
    // invalid UTF-8 through.
    if (!unicode::is_valid_utf8(body)) {
        return std::nullopt;
    }
    try {
        return loads_json(body);
    } catch (const JsonSyntaxError&) {
        return std::nullopt;
    }
}

}  // namespace orvanta
