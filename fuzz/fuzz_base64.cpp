// The lenient Base64 decoder on any text: never crashes, and what it decodes has at most three
// bytes for every four characters of the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/base64.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = orvanta::lenient_base64_decode(text);
    if (decoded && decoded->size() > (text.size() / 4) * 3) {
        orvanta::fuzz::broken("more bytes decoded than the text can hold");
    }
    return 0;
}
