#pragma once

// The error kinds of the image services. Each carries one finished, user-facing message
// that the interface shows verbatim. A file-system error is std::system_error (including
// std::filesystem::filesystem_error) and is not one of these kinds.

#include <stdexcept>

namespace orvanta {

// The service rejected the API key.
class InvalidApiKeyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The service was unreachable or did not answer in time.
class NetworkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One image failed: error status, unusable answer, failed download.
class ImageGenerationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The selected service has no working adapter.
class ProviderNotImplementedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace orvanta
