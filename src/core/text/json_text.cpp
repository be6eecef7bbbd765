/*
 * Converts between Json values and JSON text with its own writer and reader, using the library's
 * dump only for numbers and binary values. write_json walks a value recursively, handing strings
 * to write_json_string and floats to write_json_float, which writes the non-standard NaN and
 * Infinity tokens. JsonReader is a recursive-descent parser over a string_view with one cursor,
 * pos_, which each parse_* method advances past what it accepted. Each of those methods starts on
 * the first byte of its construct, and any failure throws JsonSyntaxError naming the cursor
 * offset. dumps_json and loads_json are the entry points.
 */
#include "core/text/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/text/unicode.h"

namespace orvanta {

namespace {

// ---- JSON writing ----------------------------------------------------------------------

void write_json_string(std::string& out, const std::string& text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(HEX[byte >> 4]);
                    out.push_back(HEX[byte & 0x0F]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

// Finite values get the library's number text. NaN and the infinities get the bare tokens that
// parse_value accepts back, which standard JSON does not allow.
void write_json_float(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
    } else {
        out += Json(value).dump();
    }
}

// Appends value to out at nesting level depth. Without indent, containers stay on one line, e.g.
// {"a": 1, "b": [2, 3]}. With indent 2, each item starts a new line indented 2*(depth+1) spaces,
// and the closing bracket goes back to 2*depth.
void write_json(std::string& out, const Json& value, std::optional<int> indent, int depth) {
    const auto newline = [&](int level) {
        out.push_back('\n');
        out.append(static_cast<std::size_t>(*indent) * static_cast<std::size_t>(level), ' ');
    };
    switch (value.type()) {
        case Json::value_t::object: {
            // Empty containers are written as {} or [] even with an indent, so no blank line
            // appears between the brackets.
            if (value.empty()) {
                out += "{}";
                return;
            }
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) {
                    out += indent ? "," : ", ";
                }
                first = false;
                if (indent) {
                    newline(depth + 1);
                }
                write_json_string(out, key);
                out += ": ";
                write_json(out, member, indent, depth + 1);
            }
            if (indent) {
                newline(depth);
            }
            out.push_back('}');
            return;
        }
        case Json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) {
                    out += indent ? "," : ", ";
                }
                first = false;
                if (indent) {
                    newline(depth + 1);
                }
                write_json(out, element, indent, depth + 1);
            }
            if (indent) {
                newline(depth);
            }
            out.push_back(']');
            return;
        }
        case Json::value_t::string:
            write_json_string(out, value.get_ref<const std::string&>());
            return;
        case Json::value_t::number_float:
            write_json_float(out, value.get<double>());
            return;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        // discarded is written as null so that every value type produces some JSON text.
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += "null";
            return;
        default:  // integers and binary
            out += value.dump();
            return;
    }
}

// ---- JSON reading ----------------------------------------------------------------------

class JsonReader {
  public:
    // Holds a view, not a copy, so the text must outlive the reader; loads_json uses the reader
    // within the same call.
    explicit JsonReader(std::string_view text) : text_(text) {}

    // A leading UTF-8 byte-order mark is refused rather than skipped. Whitespace around the single
    // top-level value is allowed. Anything else after it, such as a second value or the "." of
    // "1.", fails with the offset where it starts.
    Json parse_document() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            fail("unexpected byte-order mark");
        }
        skip_whitespace();
        Json value = parse_value(0);
        skip_whitespace();
        if (pos_ != text_.size()) {
            fail("extra data after the value");
        }
        return value;
    }

  private:
    // Values nested more than this many levels below the top-level value are refused before
    // recursing further, which bounds the stack depth of the recursive parse_* calls.
    static constexpr int MAX_DEPTH = 512;

    [[noreturn]] void fail(const std::string& what) const {
        throw JsonSyntaxError("Malformed JSON at offset " + std::to_string(pos_) + ": " + what);
    }

    // Only the four JSON whitespace characters count; a form feed or a non-ASCII space ends the
    // skip and then fails as unexpected data.
    void skip_whitespace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Advances pos_ only on a full match, so a failed attempt leaves the cursor in place and the
    // next literal can be tried from the same byte.
    bool consume(std::string_view literal) {
        if (text_.substr(pos_, literal.size()) == literal) {
            pos_ += literal.size();
            return true;
        }
        return false;
    }

    Json parse_value(int depth) {
        if (depth > MAX_DEPTH) {
            fail("nesting too deep");
        }
        if (pos_ >= text_.size()) {
            fail("expected a value");
        }
        switch (text_[pos_]) {
            case '{':
                return parse_object(depth);
            case '[':
                return parse_array(depth);
            case '"':
                return Json(parse_string());
            default:
                break;
        }
        if (consume("true")) {
            return Json(true);
        }
        if (consume("false")) {
            return Json(false);
        }
        if (consume("null")) {
            return Json(nullptr);
        }
        // These tokens are accepted so that text written by write_json_float reads back. Text such
        // as "-5" fails the "-Infinity" check and falls through to parse_number.
        if (consume("NaN")) {
            return Json(std::numeric_limits<double>::quiet_NaN());
        }
        if (consume("Infinity")) {
            return Json(std::numeric_limits<double>::infinity());
        }
        if (consume("-Infinity")) {
            return Json(-std::numeric_limits<double>::infinity());
        }
        return parse_number();
    }

    Json parse_object(int depth) {
        ++pos_;  // '{'
        Json object = Json::object();
        skip_whitespace();
        if (consume("}")) {
            return object;
        }
        while (true) {
            skip_whitespace();
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                fail("expected a member name in double quotes");
            }
            std::string key = parse_string();
            skip_whitespace();
            if (!consume(":")) {
                fail("expected ':'");
            }
            skip_whitespace();
            // A repeated key keeps its first position and takes the last value.
            object[key] = parse_value(depth + 1);
            skip_whitespace();
            if (consume(",")) {
                continue;
            }
            if (consume("}")) {
                return object;
            }
            fail("expected ',' or '}'");
        }
    }

    Json parse_array(int depth) {
        ++pos_;  // '['
        Json array = Json::array();
        skip_whitespace();
        if (consume("]")) {
            return array;
        }
        while (true) {
            skip_whitespace();
            // A trailing comma before "]" sends "]" into parse_value, which fails with "expected a
            // value".
            array.push_back(parse_value(depth + 1));
            skip_whitespace();
            if (consume(",")) {
                continue;
            }
            if (consume("]")) {
                return array;
            }
            fail("expected ',' or ']'");
        }
    }

    unsigned parse_hex4() {
        if (pos_ + 4 > text_.size()) {
            fail("truncated \\u escape");
        }
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail("invalid \\u escape");
            }
        }
        return value;
    }

    std::string parse_string() {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) {
                fail("unterminated string");
            }
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // Raw control bytes must be escaped in JSON; this also rejects an unescaped newline
            // inside a string.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in string");
            }
            // Unescaped text is copied as whole code points, in the bytes as they stand. An
            // invalid byte is copied unchanged, one at a time, so callers that need valid UTF-8
            // check the text beforehand, as parse_json_body does.
            if (c != '\\') {
                const std::size_t start = pos_;
                unicode::next_code_point(text_, pos_);
                out.append(text_.substr(start, pos_ - start));
                continue;
            }
            ++pos_;
            if (pos_ >= text_.size()) {
                fail("unterminated escape");
            }
            const char escape = text_[pos_++];
            switch (escape) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    char32_t cp = parse_hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
                        const std::size_t saved = pos_;
                        pos_ += 2;
                        const unsigned low = parse_hex4();
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            pos_ = saved;
                        }
                    }
                    // A lone surrogate cannot live in UTF-8; append_utf8 writes U+FFFD.
                    unicode::append_utf8(out, cp);
                    break;
                }
                default:
                    fail("invalid escape");
            }
        }
    }

    // Scans the number grammar first and converts afterwards: an optional "-", then a lone 0 or a
    // run of digits, then a fraction and an exponent that count only when they have digits. A
    // leading zero takes no more digits, so "01" is 0 followed by extra data.
    Json parse_number() {
        const std::size_t start = pos_;
        const auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                ++pos_;
            }
            return pos_ - from;
        };
        consume("-");
        if (pos_ < text_.size() && text_[pos_] == '0') {
            ++pos_;
        } else if (digits() == 0) {
            pos_ = start;
            fail("expected a value");
        }
        bool is_float = false;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            const std::size_t dot = pos_++;
            if (digits() == 0) {
                pos_ = dot;  // "1." is the integer 1 followed by extra data
            } else {
                is_float = true;
            }
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            const std::size_t mark = pos_++;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
                ++pos_;
            }
            if (digits() == 0) {
                // As with the fraction, "2e" or "2e+" stays the integer 2, and the exponent letter
                // is left as extra data.
                pos_ = mark;
            } else {
                is_float = true;
            }
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        // An integer goes to int64 when it fits, else to uint64, else to double.
        // 9223372036854775808 becomes unsigned, and 18446744073709551616 becomes a double.
        if (!is_float) {
            std::int64_t integer = 0;
            const auto [end, error] = std::from_chars(first, last, integer);
            if (error == std::errc() && end == last) {
                return Json(integer);
            }
            std::uint64_t unsigned_integer = 0;
            const auto [uend, uerror] = std::from_chars(first, last, unsigned_integer);
            if (uerror == std::errc() && uend == last) {
                return Json(unsigned_integer);
            }
        }
        double number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        // A magnitude too large for a double, such as 1e400, becomes an infinity with the sign of
        // the text instead of failing.
        if (error == std::errc::result_out_of_range) {
            number = (*first == '-') ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
        } else if (error != std::errc() || end != last) {
            fail("invalid number");
        }
        return Json(number);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string dumps_json(const Json& value, std::optional<int> indent) {
    std::string out;
    // A negative indent acts as 0, giving one item per line with no leading spaces.
    if (indent && *indent < 0) {
        indent = 0;
    }
    write_json(out, value, indent, 0);
    return out;
}

Json loads_json(std::string_view text) {
    return JsonReader(text).parse_document();
}

}  // namespace orvanta
