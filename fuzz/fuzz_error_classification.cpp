// Both clients' error classification on any answer: two bytes of status, then the raw body.
// Every unsuccessful answer becomes exactly one of the two error kinds with a message; the
// parts (details, payload, auth checks) never fail on their own.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/net/http_client.h"
#include "core/providers/exceptions.h"
#include "core/providers/openai_errors.h"
#include "core/providers/openrouter_errors.h"
#include "fuzz_support.h"

namespace {

// Runs `raise`; true when it threw one of the two kinds a client lets out for an answer.
template <typename Raise>
bool throws_a_client_kind(Raise raise) {
    try {
        raise();
    } catch (const orvanta::InvalidApiKeyError& e) {
        return !e.message().empty();
    } catch (const orvanta::ImageGenerationError& e) {
        return !e.message().empty();
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvanta::fuzz::silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    orvanta::HttpResponse response;
    response.status_code = ((data[0] << 8) | data[1]) % 1000;
    response.body.assign(reinterpret_cast<const char*>(data) + 2, size - 2);

    const auto details = orvanta::parse_openrouter_error(response);
    orvanta::is_openrouter_auth_error(response.status_code, details.message, details.error_type,
                                      details.error_code);
    if (response.status_code >= 400 &&
        !throws_a_client_kind([&] { orvanta::raise_for_openrouter_response(response); })) {
        orvanta::fuzz::broken("OpenRouter: an error answer was not classified");
    }

    orvanta::_extract_error_payload(response);
    orvanta::is_openai_auth_error(response);
    orvanta::parse_openai_error(response);
    const bool success = response.status_code >= 200 && response.status_code <= 299;
    if (success) {
        orvanta::raise_for_openai_response(response);
    } else if (!throws_a_client_kind([&] { orvanta::raise_for_openai_response(response); })) {
        orvanta::fuzz::broken("OpenAI: an error answer was not classified");
    }
    return 0;
}
