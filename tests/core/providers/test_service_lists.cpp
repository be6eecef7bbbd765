// What the services say about themselves, asked of the local HTTPS stand-in: the image models
// of both lists (with names, image input and a plain per-image price), the key's remaining
// credit, and every answer that is no such list refused with one line that never holds the key.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "core/providers/service_lists.h"
#include "support/stand_in_server.h"

namespace orvanta {
namespace {

using test::ScriptedAnswer;
using test::StandInServer;

// Checked twice: it must reach the server as a Bearer header, and it must be missing from every
// error message.
constexpr const char* KEY = "sk-or-v1-secret-list-key";

// Builds one entry shaped like an OpenRouter list entry; only the id, name, modalities and pricing
// vary, and the other members are fixed filler the parser must get past.
Json openrouter_model(const std::string& id, const std::string& name, Json input, Json output,
                      Json pricing) {
    return Json{{"id", id},
                {"canonical_slug", id + "-20261101"},
                {"name", name},
                {"created", 1763600000},
                {"context_length", 65536},
                {"architecture",
                 {{"modality", "text+image->text+image"},
                  {"input_modalities", std::move(input)},
                  {"output_modalities", std::move(output)},
                  {"tokenizer", "Other"},
                  {"instruct_type", nullptr}}},
                {"pricing", std::move(pricing)},
                {"top_provider", {{"is_moderated", false}}},
                {"per_request_limits", nullptr},
                {"supported_parameters", Json::array({"seed"})}};
}

// Six entries, of which only the first two should survive: the Gemini model takes and makes
// images, FLUX makes images from text, GPT-5 only makes text, and the last three cannot be read.
Json openrouter_list() {
    return Json{
        {"data",
         Json::array({
             openrouter_model("google/gemini-3-pro-image-preview",
                              "Google: Gemini 3 Pro Image Preview", {"image", "text"},
                              {"image", "text"},
                              {{"prompt", "0.000002"},
                               {"completion", "0.000012"},
                               {"request", "0"},
                               {"image", "0.000002"},
                               {"image_output", "0.00012"}}),
             // Priced per request: one image per request makes that a price per image.
             openrouter_model("black-forest-labs/flux.2-pro", "Black Forest Labs: FLUX.2 Pro",
                              {"text"}, {"image"}, {{"prompt", "0"}, {"request", "0.03"}}),
             // A text model slipped in despite the filter: left out.
             openrouter_model("openai/gpt-5", "OpenAI: GPT-5", {"text"}, {"text"},
                              {{"prompt", "0.000001"}}),
             // Unreadable entries are left out, the rest stays.
             Json{{"id", 42}},
             Json("not an object"),
             openrouter_model("bad id/with space", "Bad", {"text"}, {"image"}, Json::object()),
         })}};
}

TEST(ServiceLists, OpenRouterListGivesItsImageModelsWithWhatTheyTakeAndCost) {
    StandInServer server;
    server.enqueue(std::string(OPENROUTER_MODELS_PATH), ScriptedAnswer::json(openrouter_list()));

    // The OpenRouter path and the key are given; the list is parsed from the one queued answer.
    const LiveModelList list = fetch_live_models("OpenRouter", KEY, server.connection());

    // Exactly two models, in the order the answer gave them.
    ASSERT_EQ(list.models.size(), 2u);
    EXPECT_EQ(list.models[0].id, "google/gemini-3-pro-image-preview");
    EXPECT_EQ(list.models[0].name, "Google: Gemini 3 Pro Image Preview");
    // True because "image" is among the input modalities; FLUX, with only "text", gets false.
    EXPECT_EQ(list.models[0].takes_images, true);
    // Per-token prices are no price per image.
    EXPECT_EQ(list.models[0].price_per_image_usd, std::nullopt);
    EXPECT_EQ(list.models[1].id, "black-forest-labs/flux.2-pro");
    EXPECT_EQ(list.models[1].takes_images, false);
    // The request price "0.03" is read as a number; the Gemini entry's request price of "0" gave
    // no price at all, not 0.0.
    EXPECT_EQ(list.models[1].price_per_image_usd, 0.03);
    // A list that was just fetched counts as fresh.
    EXPECT_TRUE(list.fresh());

    const auto requests = server.requests();
    // Exactly one GET, with the key sent as a Bearer token.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Authorization"), std::string("Bearer ") + KEY);
}

TEST(ServiceLists, OpenRouterListIsAskedWithoutAKeyWhenThereIsNone) {
    StandInServer server;
    server.enqueue(std::string(OPENROUTER_MODELS_PATH), ScriptedAnswer::json(openrouter_list()));

    // An empty key still gives the same two models.
    EXPECT_EQ(fetch_live_models("OpenRouter", "", server.connection()).models.size(), 2u);

    // With no key, no Authorization header is sent at all, rather than an empty one.
    EXPECT_FALSE(server.requests().at(0).has_header("Authorization"));
}

TEST(ServiceLists, OpenAIListKeepsOnlyItsImageModels) {
    StandInServer server;
    Json data = Json::array();
    // Seven ids: gpt-5, whisper-1 and text-embedding-3-large must be dropped, and the four image
    // models kept in the server's order.
    for (const char* id : {"gpt-5", "gpt-image-2", "whisper-1", "gpt-image-2.6-flare",
                           "chatgpt-image-latest", "dall-e-3", "text-embedding-3-large"}) {
        data.push_back({{"id", id}, {"object", "model"}, {"created", 1}, {"owned_by", "system"}});
    }
    server.enqueue(std::string(OPENAI_MODELS_PATH),
                   ScriptedAnswer::json({{"object", "list"}, {"data", data}}));

    const LiveModelList list = fetch_live_models("OpenAI", "sk-openai-key", server.connection());

    std::vector<std::string> ids;
    for (const auto& model : list.models) {
        ids.push_back(model.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"gpt-image-2", "gpt-image-2.6-flare",
                                             "chatgpt-image-latest", "dall-e-3"}));
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer sk-openai-key");
    // Unlike OpenRouter, OpenAI with an empty key is refused before any request, so the count
    // below stays at the one request from the first fetch.
    EXPECT_THROW(fetch_live_models("OpenAI", "", server.connection()), ServiceListError);
    EXPECT_EQ(server.requests().size(), 1u);
}

// Each case pairs a bad answer with a phrase its error must contain; every message must also name
// the OpenRouter model list and leave out KEY.
TEST(ServiceLists, AnswersThatAreNoListAreRefusedWithALineWithoutTheKey) {
    const struct {
        const char* what;
        ScriptedAnswer answer;
        const char* said;
    } cases[] = {
        {"not JSON", ScriptedAnswer::text("<html>maintenance</html>"), "not a JSON object"},
        {"no data", ScriptedAnswer::json({{"models", Json::array()}}), "no \"data\" list"},
        {"data not a list", ScriptedAnswer::json({{"data", {{"id", "x"}}}}), "no \"data\" list"},
        {"no image model", ScriptedAnswer::json({{"data", Json::array()}}), "no image model"},
        {"refused key", ScriptedAnswer::json({{"error", {{"message", "No auth"}}}}, 401),
         "refused (HTTP 401)"},
        {"server error", ScriptedAnswer::json({{"error", {{"message", "x"}}}}, 500), "HTTP 500"},
        {"too large", ScriptedAnswer::text(std::string(MAX_LIST_ANSWER_BYTES + 10, 'x')),
         "could not be fetched"},
    };
    // A fresh server per case, so each case gets only its own queued answer.
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failure with the case name.
        SCOPED_TRACE(c.what);
        StandInServer server;
        server.enqueue(std::string(OPENROUTER_MODELS_PATH), c.answer);
        try {
            fetch_live_models("OpenRouter", KEY, server.connection());
            ADD_FAILURE() << "no error";
        } catch (const ServiceListError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.said), std::string::npos) << message;
            EXPECT_NE(message.find("OpenRouter model list"), std::string::npos) << message;
            EXPECT_EQ(message.find(KEY), std::string::npos) << message;
        }
    }
}

TEST(ServiceLists, NothingListeningIsAConnectionLine) {
    ConnectionSettings nowhere;
    // Port 1 on loopback, with a 2 s limit, so the failed connection shows quickly.
    nowhere.base_url = "https://127.0.0.1:1";
    nowhere.time_limit = std::chrono::seconds(2);
    // A connection failure comes out as a ServiceListError too, not as some other exception type.
    EXPECT_THROW(fetch_live_models("OpenRouter", KEY, nowhere), ServiceListError);
}

TEST(ServiceLists, KeyCreditIsTheRemainingLimitOrNoneForAKeyWithoutOne) {
    const struct {
        const char* what;
        Json data;
        std::optional<double> remaining;
    } cases[] = {
        {"limited",
         {{"label", "sk-or-v1-abc...xyz"}, {"limit", 20}, {"limit_remaining", 12.5}},
         12.5},
        {"no limit", {{"limit", nullptr}, {"limit_remaining", nullptr}}, std::nullopt},
        {"spent beyond it", {{"limit", 5}, {"limit_remaining", -0.5}}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInServer server;
        server.enqueue(std::string(OPENROUTER_KEY_PATH), ScriptedAnswer::json({{"data", c.data}}));

        EXPECT_EQ(fetch_key_credit(KEY, server.connection()).limit_remaining_usd, c.remaining);
        EXPECT_EQ(server.requests().at(0).header("Authorization"), std::string("Bearer ") + KEY);
    }
    // parse_key_credit returns the string alternative for a top-level array, a "data" that is no
    // object, and a non-number limit_remaining.
    for (const char* body : {"[]", R"({"data": 3})", R"({"data": {"limit_remaining": "lots"}})"}) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(std::holds_alternative<std::string>(parse_key_credit(body)));
    }
    // An empty key throws with default ConnectionSettings, so the refusal does not depend on any
    // server.
    EXPECT_THROW(fetch_key_credit("", ConnectionSettings{}), ServiceListError);
}

}  // namespace
}  // namespace orvanta
