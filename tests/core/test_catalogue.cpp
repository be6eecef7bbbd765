/*
 * Checks the fixed lists of services, models and styles, how a style adds its suffix to a prompt,
 * how image bytes reach disk, and how a generation request is dispatched through a registry of
 * adapters. Each test calls the library functions directly with literal inputs and compares exact
 * results, so any change to a list entry or to a suffix's wording shows up here.
 */
#include <gtest/gtest.h>

#include "services/ai_providers.h"
#include "services/exceptions.h"
#include "services/providers/dispatch.h"
#include "services/providers/shared.h"
#include "services/style_enhancer.h"
#include "support/temp_folder.h"

namespace orvanta {
namespace {

// Service names match case-sensitively: "openai", an empty name and an unknown service all fall
// back to the OpenRouter list and its default "FLUX Dev".
TEST(Catalogue, ModelsPerServiceWithFallbackToTheDefault) {
    const std::vector<std::string> openrouter{"FLUX Dev", "FLUX Schnell", "Recraft V3", "GPT Image",
                                              "SDXL"};
    EXPECT_EQ(PROVIDER_OPTIONS, (std::vector<std::string>{"OpenRouter", "OpenAI"}));
    EXPECT_EQ(get_models_for_provider("OpenRouter"), openrouter);
    EXPECT_EQ(get_models_for_provider("OpenAI"), std::vector<std::string>{"GPT-Image-1"});
    for (const std::string name : {"openai", "", "Midjourney"}) {
        EXPECT_EQ(get_models_for_provider(name), openrouter);
        EXPECT_EQ(get_default_model_for_provider(name), "FLUX Dev");
    }
    EXPECT_EQ(get_default_model_for_provider("OpenAI"), "GPT-Image-1");

    // The returned list is a value, so growing this copy must leave the next call's OpenAI list at
    // one entry.
    auto copy = get_models_for_provider("OpenAI");
    copy.push_back("mine");
    EXPECT_EQ(get_models_for_provider("OpenAI").size(), 1u);
}

// Eleven options against ten suffixes: "None" leads the options and, like an empty, unknown or
// wrongly cased style, leaves the prompt as typed.
TEST(Styles, SuffixAppendedOnlyForKnownStyles) {
    EXPECT_EQ(STYLE_OPTIONS.size(), 11u);
    EXPECT_EQ(STYLE_OPTIONS.front(), "None");
    EXPECT_EQ(STYLE_SUFFIXES.size(), 10u);
    struct Case {
        std::string prompt, style, expected;
    };
    for (const auto& c : std::vector<Case>{
             {"A fox", "Anime",
              "A fox, anime style, vibrant colors, detailed illustration, high quality"},
             {"A cat.", "Cinematic",
              "A cat., cinematic lighting, dramatic atmosphere, ultra detailed, high quality, "
              "masterpiece"},
             {"A fox", "None", "A fox"},
             {"A fox", "", "A fox"},
             {"A fox", "Sketch", "A fox"},
             {"A fox", "anime", "A fox"},
         }) {
        // Both functions must agree on every case; the suffix is joined with ", " even after a
        // full stop, as "A cat." shows.
        EXPECT_EQ(enhance_prompt(c.prompt, c.style), c.expected);
        EXPECT_EQ(build_api_prompt(c.prompt, c.style), c.expected);
    }
}

TEST(WriteImageBytes, ReplacesWholeFileAndReportsFileSystemErrors) {
    test::TempFolder dir;
    const auto path = dir / "image_001.png";
    // The payload has a zero byte at index 8 followed by "tail", so the explicit length 13 keeps
    // it and the write must not stop at it.
    write_image_bytes(path, std::string("\x89PNG\r\n\x1a\n\0tail", 13));
    EXPECT_EQ(test::read_bytes(path), std::string("\x89PNG\r\n\x1a\n\0tail", 13));
    // An empty payload truncates the file instead of leaving the previous bytes.
    write_image_bytes(path, "");
    EXPECT_EQ(test::read_bytes(path), "");
    // A missing parent folder is not created; the call throws instead.
    EXPECT_THROW(write_image_bytes(dir / "missing" / "x.png", "x"),
                 std::filesystem::filesystem_error);
}

// generate_image throws ProviderNotImplementedError with "<name> is not available." for a name not
// in the registry, an adapter whose flag is false, and "real", which differs from "Real" only in
// case.
TEST(Dispatch, UnknownOrUnimplementedServicesAreNotAvailable) {
    ProviderRegistry registry;
    registry["Half"] = ProviderAdapter{false, [](auto&&...) {}};
    // Counts calls so that only the final, exactly named request is shown to reach the callable,
    // once.
    int calls = 0;
    registry["Real"] =
        ProviderAdapter{true, [&](const std::string& prompt, const auto&, const auto&, const auto&,
                                  const auto&, const auto&) {
                            ++calls;
                            EXPECT_EQ(prompt, "p");
                        }};
    for (const std::string name : {"Nobody", "Half", "real"}) {
        try {
            generate_image(registry, name, "p", "x.png", "m", "1:1", "None", "k");
            ADD_FAILURE() << name;
        } catch (const ProviderNotImplementedError& e) {
            EXPECT_EQ(std::string(e.what()), name + " is not available.");
        }
    }
    generate_image(registry, "Real", "p", "x.png", "m", "1:1", "None", "k");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orvanta
