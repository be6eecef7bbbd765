#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/batch/generation_result.h"
#include "core/providers/adapters/dispatch.h"

namespace orvanta {

inline constexpr int MAX_GENERATION_RETRIES = 3;
inline constexpr int RETRY_DELAY_SECONDS = 2;
inline constexpr int PROMPT_PREVIEW_LENGTH = 80;

using StatusCallback = std::function<void(const std::string&)>;
using ProgressCallback = std::function<void(int finished, int total)>;
using PauseFunction = std::function<void(int seconds)>;

// The single-line preview of a prompt, at most 80 code points.
std::string _prompt_preview(const std::string& prompt);

// Turns a prompt list into one new pack folder. Holds no state of its own.
class ImageGeneratorService {
  public:
    // The real adapters and a real pause between retries.
    ImageGeneratorService();
    // Another adapter registry and pause (tests). The registry must outlive the service.
    ImageGeneratorService(const ProviderRegistry& registry, PauseFunction pause);

    BatchGenerationResult generate_batch(const std::vector<std::string>& prompts,
                                         const std::string& output_folder,
                                         const std::string& project_name,
                                         const std::string& provider, const std::string& model,
                                         const std::string& api_key,
                                         const std::string& aspect_ratio, int variations,
                                         const std::string& style, const StatusCallback& on_status,
                                         const ProgressCallback& on_progress) const;

  private:
    const ProviderRegistry* registry_;
    PauseFunction pause_;
};

}  // namespace orvanta
