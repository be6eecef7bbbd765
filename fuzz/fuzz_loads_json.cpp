// loads_json on any text: a value or JsonSyntaxError, nothing else; a parsed value written
// with dumps_json reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/json_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvanta::Json value;
    try {
        value = orvanta::loads_json(text);
    } catch (const orvanta::JsonSyntaxError&) {
        return 0;
    }
    const std::string written = orvanta::dumps_json(value);
    const std::string indented = orvanta::dumps_json(value, 2);
    if (orvanta::dumps_json(orvanta::loads_json(written)) != written ||
        orvanta::dumps_json(orvanta::loads_json(indented)) != written) {
        orvanta::fuzz::broken("a written value does not read back the same");
    }
    return 0;
}
