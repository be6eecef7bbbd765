#pragma once

// Small helpers for service tests: reference Base64, image-like bytes, and the outcome of a call
// that may throw one of the error kinds.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace orvanta::test {

// Standard Base64 with pad characters, from OpenSSL (not the decoder under test).
std::string base64_encode(const std::string& bytes);

// A PNG signature followed by deterministic filler, `size` bytes in all (at least 8).
std::string fake_png(std::size_t size = 64);
// fake_png ending with the IEND chunk, as a PNG that arrived whole does: `size` bytes in all (at
// least 20). fake_png's bytes are those of a PNG cut short.
std::string whole_png(std::size_t size = 64);

// How a call ended: kind "ok" with the returned bytes, or the error kind's name and message.
struct Outcome {
    std::string kind;
    std::string message;
    std::string bytes;

    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

Outcome ok(std::string bytes);
Outcome failure(std::string kind, std::string message);

// Runs the call and records its outcome. InvalidApiKeyError, NetworkError, ImageGenerationError,
// ProviderNotImplementedError and RequestRefusedError are named; anything else propagates.
Outcome outcome_of(const std::function<std::string()>& call);

}  // namespace orvanta::test
