/*
 * Gives service tests reference Base64 from OpenSSL, PNG-like byte strings with or without an end
 * chunk, and Outcome values that turn a call's return or named exception into one comparable
 * record.
 */
#include "support/test_data.h"

#include <openssl/evp.h>

#include <algorithm>

#include "core/net/http_client.h"
#include "core/providers/exceptions.h"

namespace orvanta::test {

std::string base64_encode(const std::string& bytes) {
    // Four characters per started group of three bytes, plus one for the terminator
    // EVP_EncodeBlock writes: 5 bytes give 4*2+1 = 9 places, it returns 8, and the resize drops
    // the terminator; empty input gives an empty string.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string fake_png(std::size_t size) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    // A size below 8 skips the loop, so only the signature comes back.
    for (std::size_t i = bytes.size(); i < size; ++i) {
        bytes.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    }
    return bytes;
}

std::string whole_png(std::size_t size) {
    const std::string end("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // The end is 12 bytes and the filler part never drops below the 8-byte signature: size 64
    // gives fake_png(52) plus the end, and size 5 gives fake_png(8) plus the end, 20 bytes.
    return fake_png(std::max(size, end.size() + 8) - end.size()) + end;
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << outcome.kind << " \"" << outcome.message << "\"";
    // Only "ok" outcomes carry bytes, and their count is printed instead of the bytes themselves.
    if (outcome.kind == "ok") {
        out << " (" << outcome.bytes.size() << " bytes)";
    }
    return out;
}

Outcome ok(std::string bytes) {
    return Outcome{"ok", "", std::move(bytes)};
}

Outcome failure(std::string kind, std::string message) {
    return Outcome{std::move(kind), std::move(message), ""};
}

Outcome outcome_of(const std::function<std::string()>& call) {
    try {
        return ok(call());
    } catch (const InvalidApiKeyError& error) {
        return failure("InvalidApiKeyError", error.message());
    } catch (const NetworkError& error) {
        return failure("NetworkError", error.message());
    } catch (const ImageGenerationError& error) {
        return failure("ImageGenerationError", error.message());
    } catch (const ProviderNotImplementedError& error) {
        return failure("ProviderNotImplementedError", error.message());
    } catch (const RequestRefusedError& error) {
        return failure("RequestRefusedError", error.what());
    }
}

}  // namespace orvanta::test
