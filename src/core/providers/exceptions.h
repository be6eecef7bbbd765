#pragma once

// The error kinds of the image services. Each carries one finished, user-facing message
// that the interface shows verbatim. A file-system error is std::system_error (including
// std::filesystem::filesystem_error) and is not one of these kinds.
//
// Read the message through message(), never what(): a service may put any character in its
// error text, a NUL included, and what() ends at the first NUL.

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvanta {

namespace detail {

// The whole message of an error kind. Held behind a shared pointer so that copying an error
// (as throwing and catching by value does) never allocates and never throws.
class CarriedMessage {
  public:
    explicit CarriedMessage(std::string text)
        : text_(std::make_shared<const std::string>(std::move(text))) {}
    const std::string& get() const noexcept { return *text_; }

  private:
    std::shared_ptr<const std::string> text_;
};

}  // namespace detail

// The service rejected the API key.
class InvalidApiKeyError : public std::runtime_error {
  public:
    explicit InvalidApiKeyError(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    const std::string& message() const noexcept { return message_.get(); }

  private:
    detail::CarriedMessage message_;
};

// The service does not know the model, shut it down, or has no endpoint for it. Like a
// rejected key it ends the batch at once: asking again cannot change the answer. A kind of
// InvalidApiKeyError so that every front end stops and keeps the pack as it does after a
// refused key; the message says which model and why.
class ModelUnavailableError : public InvalidApiKeyError {
  public:
    using InvalidApiKeyError::InvalidApiKeyError;
};

// The service was unreachable or did not answer in time.
class NetworkError : public std::runtime_error {
  public:
    explicit NetworkError(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    const std::string& message() const noexcept { return message_.get(); }

  private:
    detail::CarriedMessage message_;
};

// One image failed: error status, unusable answer, failed download.
class ImageGenerationError : public std::runtime_error {
  public:
    explicit ImageGenerationError(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    const std::string& message() const noexcept { return message_.get(); }

  private:
    detail::CarriedMessage message_;
};

// The service refused the request for now (too many requests). Handled like any image error;
// it also carries the pause the service asked for, when its answer named one it could read.
class RateLimitedError : public ImageGenerationError {
  public:
    RateLimitedError(const std::string& message, std::optional<std::chrono::seconds> retry_after)
        : ImageGenerationError(message), retry_after_(retry_after) {}
    std::optional<std::chrono::seconds> retry_after() const noexcept { return retry_after_; }

  private:
    std::optional<std::chrono::seconds> retry_after_;
};

// The selected service has no working adapter.
class ProviderNotImplementedError : public std::runtime_error {
  public:
    explicit ProviderNotImplementedError(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    const std::string& message() const noexcept { return message_.get(); }

  private:
    detail::CarriedMessage message_;
};

// The text to show for any failure: the whole message of an error kind, what() of anything
// else (a file-system error, an unexpected failure).
inline std::string message_of(const std::exception& error) {
    if (const auto* e = dynamic_cast<const InvalidApiKeyError*>(&error)) {
        return e->message();
    }
    if (const auto* e = dynamic_cast<const NetworkError*>(&error)) {
        return e->message();
    }
    if (const auto* e = dynamic_cast<const ImageGenerationError*>(&error)) {
        return e->message();
    }
    if (const auto* e = dynamic_cast<const ProviderNotImplementedError*>(&error)) {
        return e->message();
    }
    return error.what();
}

}  // namespace orvanta
