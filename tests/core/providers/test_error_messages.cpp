/*
 * Checks that the provider error kinds keep their message whole, NUL characters and all. The
 * message must survive being thrown and copied, being read through message_of from a
 * std::exception, and being built by the OpenRouter and OpenAI response checks from a JSON error
 * body.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "core/providers/exceptions.h"
#include "core/providers/openai_errors.h"
#include "core/providers/openrouter_errors.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using namespace std::string_literals;

// A service may put any character into its error text; the message goes to the status line
// and the failure list as it came, a NUL character included.
const std::string WITH_NUL = "a\0b"s;
// The JSON escape decodes to a NUL, so the parsed message equals WITH_NUL, three bytes long.
constexpr const char* NUL_BODY = R"({"error":{"message":"a\u0000b"}})";

// Throws, catches by reference and reads the message from a copy, so the text must survive both
// the throw and the copy.
template <class Kind>
std::string message_after_throw_and_copy(const std::string& text) {
    try {
        throw Kind(text);
    } catch (const Kind& caught) {
        const Kind copy = caught;
        return copy.message();
    }
}

TEST(ErrorKinds, CarryTheWholeMessage) {
    const struct {
        const char* kind;
        std::function<std::string(const std::string&)> round_trip;
    } kinds[] = {
        {"InvalidApiKeyError", message_after_throw_and_copy<InvalidApiKeyError>},
        {"NetworkError", message_after_throw_and_copy<NetworkError>},
        {"ImageGenerationError", message_after_throw_and_copy<ImageGenerationError>},
        {"ProviderNotImplementedError", message_after_throw_and_copy<ProviderNotImplementedError>},
    };
    for (const auto& k : kinds) {
        for (const std::string& text :
             {WITH_NUL, "\0"s, ""s, "\0\0Prompt too long \u2014 end\0"s}) {
            EXPECT_EQ(k.round_trip(text), text) << k.kind;
        }
    }
}

TEST(ErrorKinds, MessageOfAnyFailure) {
    // Catching as std::exception makes message_of work from the base class alone.
    const auto shown = [](const auto& error) {
        try {
            throw error;
        } catch (const std::exception& caught) {
            return message_of(caught);
        }
    };
    EXPECT_EQ(shown(InvalidApiKeyError(WITH_NUL)), WITH_NUL);
    EXPECT_EQ(shown(NetworkError(WITH_NUL)), WITH_NUL);
    EXPECT_EQ(shown(ImageGenerationError(WITH_NUL)), WITH_NUL);
    EXPECT_EQ(shown(ProviderNotImplementedError(WITH_NUL)), WITH_NUL);
    EXPECT_EQ(shown(std::logic_error("bug")), "bug");
    const std::string file_error = shown(
        std::filesystem::filesystem_error("Cannot create file", "/x/image_001.png",
                                          std::make_error_code(std::errc::no_space_on_device)));
    // Only the file name is checked, since the rest of a filesystem_error's text comes from the
    // standard library.
    EXPECT_NE(file_error.find("image_001.png"), std::string::npos) << file_error;
}

TEST(ErrorKinds, ReadableAsOrdinaryRuntimeErrors) {
    // Code that only knows std::runtime_error still gets the text up to the first NUL.
    try {
        throw ImageGenerationError(WITH_NUL);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "a");
    }
}

TEST(ErrorAnswers, MessageWithNulReachesTheErrorWhole) {
    const struct {
        const char* client;
        std::function<void(const HttpResponse&)> raise;
        // A 307 answer is read as an error too, and its body's message is the one used.
        int status;
    } cases[] = {
        {"OpenRouter", raise_for_openrouter_response, 400},
        {"OpenAI", raise_for_openai_response, 307},
    };
    for (const auto& c : cases) {
        const HttpResponse response{c.status, NUL_BODY};
        // outcome_of records the kind and text of what raise throws; "returned" would show only if
        // it threw nothing.
        const test::Outcome outcome = test::outcome_of([&] {
            c.raise(response);
            return std::string("returned");
        });
        EXPECT_EQ(outcome, test::failure("ImageGenerationError", WITH_NUL)) << c.client;
    }
}

}  // namespace
}  // namespace orvanta
