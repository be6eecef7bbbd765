#pragma once

// The local HTTPS stand-in behind a real OpenRouter adapter that sends each prompt to a path of
// its own: prompt "pK" goes to /pK/api/v1/images. Every prompt then has its own deterministic
// answer, whatever order parallel requests arrive in. A hook runs before each request (tests
// hold requests there to fix what is in flight).

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/adapters/dispatch.h"
#include "support/stand_in_server.h"

namespace orvanta::test {

inline constexpr const char* ROUTED_MODEL = "SDXL";

class RoutedStandIn {
  public:
    RoutedStandIn();

    // "p1".."pN".
    static std::vector<std::string> prompts(int count);
    // The prompt file text of prompts(count).
    static std::string prompt_file_text(int count);
    static std::string images_path(const std::string& prompt);
    // The image bytes prompt "pK" is answered with.
    static std::string image_for(const std::string& prompt);

    // Every prompt of prompts(count) answered with its own image, each answer reporting
    // `cost_usd` when given.
    void answer_images(int count, std::optional<double> cost_usd = std::nullopt);
    void answer_error(const std::string& prompt, int status, const std::string& message);
    int requests_for(const std::string& prompt) const;
    int request_count() const;

    StandInServer server;
    ProviderRegistry registry;
    // Run on the request thread before and after each request; may block.
    std::function<void(const std::string& prompt)> before_request;
    std::function<void(const std::string& prompt)> after_request;
};

// Holds the first `count` callers until all of them have arrived; later callers pass.
class ArrivalGate {
  public:
    explicit ArrivalGate(int count) : _count(count) {}
    void arrive();

  private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _count;
    int _arrived = 0;
};

// A one-way signal.
class Latch {
  public:
    void open();
    void wait();

  private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
};

}  // namespace orvanta::test
