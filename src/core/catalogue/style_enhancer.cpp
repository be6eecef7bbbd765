/*
 * Holds the menu's style names and the phrase each one adds to a prompt. enhance_prompt looks the
 * style up and appends ", " and its phrase, so "a cat" with "Anime" becomes "a cat, anime style,
 * vibrant colors, detailed illustration, high quality".
 */
#include "core/catalogue/style_enhancer.h"

namespace orvanta {

const std::vector<std::string> STYLE_OPTIONS{
    "None",      "Photorealistic", "Cinematic", "Fantasy",    "Anime",        "Pixar",
    "Cyberpunk", "Digital Art",    "Game Art",  "Watercolor", "Oil Painting",
};

const std::map<std::string, std::string> STYLE_SUFFIXES{
    {"Photorealistic",
     "photorealistic, ultra detailed, high quality, realistic lighting, masterpiece"},
    {"Cinematic",
     "cinematic lighting, dramatic atmosphere, ultra detailed, high quality, masterpiece"},
    {"Fantasy", "fantasy art, magical atmosphere, epic detail, high quality, masterpiece"},
    {"Anime", "anime style, vibrant colors, detailed illustration, high quality"},
    {"Pixar", "Pixar style, 3D render, stylized characters, soft lighting, high quality"},
    {"Cyberpunk", "cyberpunk style, neon lights, futuristic atmosphere, detailed, high quality"},
    {"Digital Art", "digital art, highly detailed, vibrant colors, professional illustration"},
    {"Game Art", "video game art, detailed environment, professional concept art, high quality"},
    {"Watercolor", "watercolor painting, soft colors, artistic brush strokes, high quality"},
    {"Oil Painting", "oil painting, rich textures, classical art style, masterpiece"},
};

std::string enhance_prompt(const std::string& prompt, const std::string& style) {
    const auto entry = STYLE_SUFFIXES.find(style);
    // "None" has no entry and lands here, as does any unknown name; an empty suffix is skipped
    // too, so no trailing ", " is left.
    if (entry == STYLE_SUFFIXES.end() || entry->second.empty()) {
        return prompt;
    }
    return prompt + ", " + entry->second;
}

}  // namespace orvanta
