// The catalogue with a service's live list merged in: the user's entries win, built-in names
// keep their places, live models no entry covers are added, and only a fresh list marks
// entries as no longer offered. The kept form of a list is read back exactly, and a damaged
// one is refused as a whole.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/catalogue/ai_providers.h"
#include "core/catalogue/live_models.h"
#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "support/installed_live_models.h"
#include "support/installed_user_models.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// "name -> id (endpoint) [source] available/takes_images/price" for each entry of a service.
std::vector<std::string> rows(const std::string& service) {
    const auto flag = [](const std::optional<bool>& value) {
        return value ? (*value ? std::string("yes") : std::string("no")) : std::string("?");
    };
    std::vector<std::string> out;
    for (const CatalogueModel& model : catalogue_models(service)) {
        std::string row = model_menu_label(model) + " -> " + model.id + " (" +
                          std::string(endpoint_name(model.endpoint)) + ") [" +
                          model_source_name(model.source) + "] " + flag(model.available) + "/" +
                          flag(model.takes_images);
        if (model.listed_price_per_image_usd) {
            row += " $" + std::to_string(*model.listed_price_per_image_usd).substr(0, 4);
        }
        out.push_back(row);
    }
    return out;
}

const std::vector<LiveModel> OPENROUTER_LIVE{
    // Covers the built-in "FLUX Dev" by its identifier: not added again.
    {"black-forest-labs/flux.2-pro", "Black Forest Labs: FLUX.2 Pro", false, std::nullopt},
    // Covers the user's "Banana".
    {"google/nano-banana", "Google: Nano Banana", true, std::nullopt},
    {"google/gemini-3-pro-image-preview", "Google: Gemini 3 Pro Image Preview", true, 0.04},
    // New: added under the service's own name, asked through the images endpoint...
    {"recraft/recraft-v4", "Recraft: Recraft V4", false, std::nullopt},
    // ... unless the built-in rule says chat.
    {"black-forest-labs/flux.2-max", "Black Forest Labs: FLUX.2 Max", false, 0.07},
    // Its name is taken by a built-in entry: listed under its identifier.
    {"someone/sdxl-clone", "SDXL", false, std::nullopt},
};

TEST(LiveCatalogue, FreshListAddsUncoveredModelsAndMarksWhatItLacks) {
    test::InstalledUserModels user(UserModels{
        {"OpenRouter",
         {UserModel{"GPT Image", "openai/gpt-6-image", std::nullopt, 0.11},
          UserModel{"Banana", "google/nano-banana", ModelEndpoint::chat, std::nullopt}}}});
    test::InstalledLiveModels live;
    live.install("OpenRouter", OPENROUTER_LIVE);

    EXPECT_EQ(
        rows("OpenRouter"),
        (std::vector<std::string>{
            "FLUX Dev -> black-forest-labs/flux.2-pro (chat) [builtin] yes/no",
            "FLUX Schnell (not offered) -> black-forest-labs/flux.2-flex (chat) [builtin] no/?",
            "Recraft V3 (not offered) -> recraft-ai/recraft-v3 (images) [builtin] no/?",
            // The user's identifier wins; the list does not carry it.
            "GPT Image (not offered) -> openai/gpt-6-image (images) [user] no/?",
            "SDXL (not offered) -> google/gemini-2.5-flash-image (images) [builtin] no/?",
            "Gemini 3 Pro Image -> google/gemini-3-pro-image-preview (images) [builtin] "
            "yes/yes $0.04",
            "Recraft V4.1 (not offered) -> recraft/recraft-v4.1 (images) [builtin] no/?",
            "Banana -> google/nano-banana (chat) [user] yes/yes",
            "Recraft: Recraft V4 -> recraft/recraft-v4 (images) [live] yes/no",
            "Black Forest Labs: FLUX.2 Max -> black-forest-labs/flux.2-max (chat) [live] "
            "yes/no $0.07",
            "someone/sdxl-clone -> someone/sdxl-clone (images) [live] yes/no",
        }));
    // The user's price stays beside the listed one; the quote decides which counts.
    EXPECT_EQ(find_catalogue_model("OpenRouter", "GPT Image")->user_price_per_image_usd, 0.11);
    // The other service is untouched.
    EXPECT_EQ(catalogue_models("OpenAI").front().available, std::nullopt);
}

TEST(LiveCatalogue, ADayOldListStillAddsModelsButMarksNothing) {
    test::InstalledLiveModels live;
    live.install("OpenRouter", OPENROUTER_LIVE, 25h);

    const auto models = catalogue_models("OpenRouter");
    for (const CatalogueModel& model : models) {
        EXPECT_EQ(model.available, std::nullopt) << model.name;
        EXPECT_EQ(model_menu_label(model), model.name);
    }
    EXPECT_EQ(models.back().name, "someone/sdxl-clone");
    EXPECT_EQ(models.back().source, ModelSource::live);
}

TEST(LiveCatalogue, AdaptersSendTheLiveIdentifierAndAMarkedModelStaysUsable) {
    test::InstalledLiveModels live;
    live.install("OpenRouter", OPENROUTER_LIVE);
    live.install("OpenAI", {{"gpt-image-2", "", std::nullopt, std::nullopt},
                            {"gpt-image-3-preview", "", std::nullopt, std::nullopt}});

    const auto flux = providers::openrouter::resolve("Black Forest Labs: FLUX.2 Max");
    EXPECT_EQ(flux.id, "black-forest-labs/flux.2-max");
    EXPECT_EQ(flux.endpoint, ModelEndpoint::chat);
    EXPECT_EQ(providers::openrouter::resolve("Recraft V3").id, "recraft-ai/recraft-v3");
    // OpenAI's list gives no names: the identifier is the name.
    EXPECT_EQ(get_models_for_provider("OpenAI").back(), "gpt-image-3-preview");
    EXPECT_EQ(providers::openai::resolve_model("gpt-image-3-preview"), "gpt-image-3-preview");
    EXPECT_EQ(find_catalogue_model("OpenAI", "GPT Image 2.6 Flare")->available, false);
    EXPECT_EQ(find_catalogue_model("OpenAI", "GPT Image 2")->available, true);

    install_live_models("OpenRouter", std::nullopt);
    EXPECT_EQ(get_models_for_provider("OpenRouter"), PROVIDER_MODELS.at("OpenRouter"));
}

TEST(LiveCatalogue, KeptFormReadsBackExactly) {
    const LiveModelList list{std::chrono::system_clock::time_point(1'765'000'000s),
                             {{"a/b", "A: B", true, 0.04},
                              {"c/d", "", std::nullopt, std::nullopt},
                              {"e/f", "Ünïcode ✓", false, 0.0}}};

    const auto parsed = parse_live_list_file(live_list_file_text(list));

    ASSERT_TRUE(std::holds_alternative<LiveModelList>(parsed)) << std::get<std::string>(parsed);
    const auto& read = std::get<LiveModelList>(parsed);
    EXPECT_EQ(read.fetched_at, list.fetched_at);
    ASSERT_EQ(read.models.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.models[i].id, list.models[i].id);
        EXPECT_EQ(read.models[i].name, list.models[i].name);
        EXPECT_EQ(read.models[i].takes_images, list.models[i].takes_images);
        EXPECT_EQ(read.models[i].price_per_image_usd, list.models[i].price_per_image_usd);
    }
}

TEST(LiveCatalogue, DamagedKeptFormIsRefusedAsAWhole) {
    std::string many = R"({"fetched_at": 1, "models": [)";
    for (std::size_t i = 0; i <= MAX_LIVE_MODELS; ++i) {
        many += std::string(i ? "," : "") + R"({"id": "m/)" + std::to_string(i) + R"("})";
    }
    many += "]}";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"fetched_at\": 1, "},
        {"not an object", "[]"},
        {"no time", R"({"models": []})"},
        {"time as text", R"({"fetched_at": "yesterday", "models": []})"},
        {"models not a list", R"({"fetched_at": 1, "models": {}})"},
        {"entry without id", R"({"fetched_at": 1, "models": [{"name": "x"}]})"},
        {"id with a space", R"({"fetched_at": 1, "models": [{"id": "a b"}]})"},
        {"negative price",
         R"({"fetched_at": 1, "models": [{"id": "a", "price_per_image_usd": -1}]})"},
        {"price as text",
         R"({"fetched_at": 1, "models": [{"id": "a", "price_per_image_usd": "1"}]})"},
        {"not UTF-8", std::string(R"({"fetched_at": 1, "models": [{"id": "a", "name": ")") +
                          "\xff\xfe" + "\"}]}"},
        {"too many models", many},
        {"too large", std::string(MAX_KEPT_LIST_BYTES + 1, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = parse_live_list_file(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_FALSE(std::get<std::string>(parsed).empty());
    }
}

TEST(LiveCatalogue, FreshMeansWithinADayAndNotInTheFuture) {
    const auto now = std::chrono::system_clock::now();
    EXPECT_TRUE((LiveModelList{now - 23h, {}}.fresh(now)));
    EXPECT_FALSE((LiveModelList{now - 25h, {}}.fresh(now)));
    // A clock set back since the fetch must not keep a list fresh for ever.
    EXPECT_FALSE((LiveModelList{now + 2h, {}}.fresh(now)));
}

}  // namespace
}  // namespace orvanta
