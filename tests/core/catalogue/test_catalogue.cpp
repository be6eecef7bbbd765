/*
 * Checks the model catalogue, style suffixes, image writing, adapter dispatch, and the user models
 * file that extends or redefines the built-in model lists. sent_as turns each service's model list
 * into the identifier its adapter resolves, plus the endpoint for OpenRouter, so one comparison
 * covers both list order and mapping. UserModelsFileTest writes models.json under a temporary home
 * and loads it through settings_folder. InstalledUserModels puts the built-in catalogue back after
 * each test, so models installed by one case cannot leak into the next. The last test sends real
 * adapter requests to a local test server and checks the path and model id each used.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue/ai_providers.h"
#include "core/catalogue/style_enhancer.h"
#include "core/catalogue/user_models.h"
#include "core/providers/adapters/dispatch.h"
#include "core/providers/adapters/openai.h"
#include "core/providers/adapters/openrouter.h"
#include "core/providers/adapters/shared.h"
#include "core/providers/exceptions.h"
#include "core/settings/memory_credential_store.h"
#include "core/settings/settings.h"
#include "support/installed_user_models.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

// The models OpenAI serves today first (the first is the default), then the name earlier
// versions saved.
const std::vector<std::string> OPENAI_MODELS{"GPT Image 2.6 Flare", "GPT Image 2.6 Sunburst",
                                             "GPT Image 2.5 Flare", "GPT Image 2.5 Sunburst",
                                             "GPT Image 2",         "GPT-Image-1"};

// Service lookup is exact: "openai", an empty name and an unknown service all get OpenRouter's
// list and default. Each call returns a copy, so changing the result leaves the catalogue as it
// was.
TEST(Catalogue, ModelsPerServiceWithFallbackToTheDefault) {
    const std::vector<std::string> openrouter{"FLUX Dev",    "FLUX Schnell", "Recraft V3",
                                              "GPT Image",   "SDXL",         "Gemini 3 Pro Image",
                                              "Recraft V4.1"};
    EXPECT_EQ(PROVIDER_OPTIONS, (std::vector<std::string>{"OpenRouter", "OpenAI"}));
    EXPECT_EQ(get_models_for_provider("OpenRouter"), openrouter);
    EXPECT_EQ(get_models_for_provider("OpenAI"), OPENAI_MODELS);
    for (const std::string name : {"openai", "", "Midjourney"}) {
        EXPECT_EQ(get_models_for_provider(name), openrouter);
        EXPECT_EQ(get_default_model_for_provider(name), "FLUX Dev");
    }
    EXPECT_EQ(get_default_model_for_provider("OpenAI"), "GPT Image 2.6 Flare");

    auto copy = get_models_for_provider("OpenAI");
    copy.push_back("mine");
    EXPECT_EQ(get_models_for_provider("OpenAI"), OPENAI_MODELS);
}

// Eleven options but ten suffixes, because "None" adds nothing. Lookup is case-sensitive and
// unknown styles are left unchanged. A suffix is joined with ", " even after a full stop.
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
        EXPECT_EQ(enhance_prompt(c.prompt, c.style), c.expected);
        EXPECT_EQ(build_api_prompt(c.prompt, c.style), c.expected);
    }
}

TEST(WriteImageBytes, ReplacesWholeFileAndReportsFileSystemErrors) {
    test::TempFolder dir;
    const auto path = dir / "image_001.png";
    // The length 13 is passed so the embedded NUL byte and the bytes after it are written too.
    write_image_bytes(path, std::string("\x89PNG\r\n\x1a\n\0tail", 13));
    EXPECT_EQ(test::read_bytes(path), std::string("\x89PNG\r\n\x1a\n\0tail", 13));
    // Writing empty bytes truncates the earlier file rather than keeping it.
    write_image_bytes(path, "");
    EXPECT_EQ(test::read_bytes(path), "");
    // A missing parent folder is not created; the write throws filesystem_error.
    EXPECT_THROW(write_image_bytes(dir / "missing" / "x.png", "x"),
                 std::filesystem::filesystem_error);
}

TEST(Dispatch, UnknownOrUnimplementedServicesAreNotAvailable) {
    ProviderRegistry registry;
    // An adapter whose first member is false counts as unavailable, like an unknown name.
    registry["Half"] = ProviderAdapter{false, [](auto&&...) {}};
    int calls = 0;
    registry["Real"] =
        ProviderAdapter{true, [&](const std::string& prompt, const auto&, const auto&, const auto&,
                                  const auto&, const auto&) {
                            ++calls;
                            EXPECT_EQ(prompt, "p");
                        }};
    // "real" fails against "Real", so registry lookup is case-sensitive. The message is always
    // "<name> is not available.".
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

// Every model of a service as its adapter sends it: "name -> id (endpoint)" for OpenRouter,
// "name -> id" for OpenAI.
std::vector<std::string> sent_as(const std::string& service) {
    std::vector<std::string> rows;
    for (const auto& name : get_models_for_provider(service)) {
        // OpenAI resolves to an id only, while OpenRouter resolves to an id plus the endpoint it
        // is posted to.
        if (service == "OpenAI") {
            rows.push_back(name + " -> " + providers::openai::resolve_model(name));
        } else {
            const auto resolved = providers::openrouter::resolve(name);
            rows.push_back(name + " -> " + resolved.id + " (" +
                           std::string(endpoint_name(resolved.endpoint)) + ")");
        }
    }
    return rows;
}

// Built-in OpenRouter rows in catalogue order. A display name need not share words with the id it
// sends.
const std::vector<std::string> BUILT_IN_OPENROUTER{
    "FLUX Dev -> black-forest-labs/flux.2-pro (chat)",
    "FLUX Schnell -> black-forest-labs/flux.2-flex (chat)",
    "Recraft V3 -> recraft-ai/recraft-v3 (images)",
    "GPT Image -> openai/gpt-5-image (images)",
    "SDXL -> google/gemini-2.5-flash-image (images)",
    "Gemini 3 Pro Image -> google/gemini-3-pro-image-preview (images)",
    "Recraft V4.1 -> recraft/recraft-v4.1 (images)",
};
const std::vector<std::string> BUILT_IN_OPENAI{"GPT Image 2.6 Flare -> gpt-image-2.6-flare",
                                               "GPT Image 2.6 Sunburst -> gpt-image-2.6-sunburst",
                                               "GPT Image 2.5 Flare -> gpt-image-2.5-flare",
                                               "GPT Image 2.5 Sunburst -> gpt-image-2.5-sunburst",
                                               "GPT Image 2 -> gpt-image-2",
                                               "GPT-Image-1 -> gpt-image-1"};

// Takes rows by value, so the shared expected lists are never changed.
std::vector<std::string> plus(std::vector<std::string> rows, const std::vector<std::string>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// `json` followed by spaces up to `size` bytes.
std::string padded(std::string json, std::size_t size) {
    // resize pads with spaces, which JSON allows after the closing brace, so the file stays valid
    // at the chosen size.
    json.resize(size, ' ');
    return json;
}

class UserModelsFileTest : public testing::Test {
  protected:
    // Creates the .orvanta folder first, since the write does not create missing folders.
    void write(const std::string& text) {
        std::filesystem::create_directories(home_ / ".orvanta");
        test::write_bytes(path(), text);
    }
    std::filesystem::path path() const { return home_ / ".orvanta" / "models.json"; }
    // Expected single console line: the prefix, the full file path, then the fault sentence.
    std::string ignored_line(const std::string& fault) const {
        return "[Models] " + path().string() + " ignored: " + fault;
    }

    test::TempFolder home_;
    // Restores the built-in catalogue after each test.
    test::InstalledUserModels restore_;
};

// load_user_models returns std::nullopt when the file was accepted. Each case then checks both
// services' resolved rows and that the defaults stay FLUX Dev and GPT Image 2.6 Flare.
TEST_F(UserModelsFileTest, ValidFilesAddTheirModelsAfterTheBuiltInOnes) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> openrouter;
        std::vector<std::string> openai;
    } cases[] = {
        {"empty object", "{}", BUILT_IN_OPENROUTER, BUILT_IN_OPENAI},
        {"empty lists", R"({"OpenRouter": [], "OpenAI": []})", BUILT_IN_OPENROUTER,
         BUILT_IN_OPENAI},
        {"new names in file order, endpoint given or by the FLUX rule",
         R"({"OpenAI": [{"name": "GPT Image 1.5", "id": "gpt-image-1.5"}],
             "OpenRouter": [
               {"name": "Recraft V4", "id": "recraft/recraft-v4", "endpoint": "images"},
               {"name": "Kontext", "id": "black-forest-labs/flux.1-kontext"},
               {"name": "Banana", "id": "google/nano-banana", "endpoint": "chat"},
               {"name": "Seedream", "id": "bytedance/seedream-4"}]})",
         plus(BUILT_IN_OPENROUTER,
              {"Recraft V4 -> recraft/recraft-v4 (images)",
               "Kontext -> black-forest-labs/flux.1-kontext (chat)",
               "Banana -> google/nano-banana (chat)", "Seedream -> bytedance/seedream-4 (images)"}),
         plus(BUILT_IN_OPENAI, {"GPT Image 1.5 -> gpt-image-1.5"})},
        {"built-in names redefined in place, endpoint by the new id unless given",
         R"({"OpenRouter": [
               {"name": "SDXL", "id": "stability/sdxl"},
               {"name": "FLUX Dev", "id": "acme/flux-like", "endpoint": "chat"},
               {"name": "FLUX Schnell", "id": "black-forest-labs/flux.3-fast"},
               {"name": "Recraft V3", "id": "black-forest-labs/odd", "endpoint": "images"},
               {"name": "GPT Image", "id": "openai/gpt-6-image"}],
             "OpenAI": [{"name": "GPT-Image-1", "id": "gpt-image-1.5"}]})",
         {"FLUX Dev -> acme/flux-like (chat)",
          "FLUX Schnell -> black-forest-labs/flux.3-fast (chat)",
          "Recraft V3 -> black-forest-labs/odd (images)",
          "GPT Image -> openai/gpt-6-image (images)", "SDXL -> stability/sdxl (images)",
          "Gemini 3 Pro Image -> google/gemini-3-pro-image-preview (images)",
          "Recraft V4.1 -> recraft/recraft-v4.1 (images)"},
         {"GPT Image 2.6 Flare -> gpt-image-2.6-flare",
          "GPT Image 2.6 Sunburst -> gpt-image-2.6-sunburst",
          "GPT Image 2.5 Flare -> gpt-image-2.5-flare",
          "GPT Image 2.5 Sunburst -> gpt-image-2.5-sunburst", "GPT Image 2 -> gpt-image-2",
          "GPT-Image-1 -> gpt-image-1.5"}},
        {"names trimmed, unknown members ignored, CR LF line ends",
         "{\r\n\"OpenRouter\": [{\"name\": \"\u00a0 Recraft V4\\t\", \"id\": "
         "\"recraft/recraft-v4\","
         " \"price\": 3, \"tags\": [\"new\"], \"endpoint\": \"images\"}]\r\n}\r\n",
         plus(BUILT_IN_OPENROUTER, {"Recraft V4 -> recraft/recraft-v4 (images)"}), BUILT_IN_OPENAI},
        {"the other service's name is a new name here",
         R"({"OpenAI": [{"name": "FLUX Dev", "id": "gpt-image-2"}]})", BUILT_IN_OPENROUTER,
         plus(BUILT_IN_OPENAI, {"FLUX Dev -> gpt-image-2"})},
        {"exactly 1 MiB",
         padded(R"({"OpenAI": [{"name": "Big", "id": "gpt-big"}]})", MAX_USER_MODELS_FILE_BYTES),
         BUILT_IN_OPENROUTER, plus(BUILT_IN_OPENAI, {"Big -> gpt-big"})},
    };
    // Each case overwrites the same file, so an earlier case's models must be replaced, not added
    // to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);

        EXPECT_EQ(load_user_models(settings_folder(home_.path())), std::nullopt);

        EXPECT_EQ(sent_as("OpenRouter"), c.openrouter);
        EXPECT_EQ(sent_as("OpenAI"), c.openai);
        // An unknown service still falls back to OpenRouter's list, the user's names included.
        EXPECT_EQ(get_models_for_provider("Midjourney"), get_models_for_provider("OpenRouter"));
        EXPECT_EQ(get_default_model_for_provider("OpenRouter"), "FLUX Dev");
        EXPECT_EQ(get_default_model_for_provider("OpenAI"), "GPT Image 2.6 Flare");
    }
}

// One bad entry discards the whole file, including the valid first entry. Entry numbers count from
// 1, so "entry 2" is the second one. For "not JSON", offset 16 is the length of the text given,
// which is the end of input.
TEST_F(UserModelsFileTest, AnyFaultIgnoresTheWholeFileWithOneLine) {
    const std::string valid = R"({"name": "Recraft V4", "id": "recraft/recraft-v4"})";
    const auto openrouter = [&](const std::string& second_entry) {
        return R"({"OpenRouter": [)" + valid + ", " + second_entry + "]}";
    };
    const struct {
        const char* what;
        std::string text;
        std::string fault;
    } cases[] = {
        {"not UTF-8", "{\"OpenRouter\": [{\"name\": \"Caf\xe9\", \"id\": \"x\"}]}",
         "it is not UTF-8 text."},
        {"not JSON", R"({"OpenRouter": [)",
         "it is not valid JSON (Malformed JSON at offset 16: expected a value)."},
        {"byte-order mark", "\xef\xbb\xbf{}",
         "it is not valid JSON (Malformed JSON at offset 0: unexpected byte-order mark)."},
        {"top level a list", "[]", "the top level is not an object."},
        {"unknown service", R"({"OpenRouter": [], "Midjourney": []})",
         "\"Midjourney\" is not a service (OpenRouter, OpenAI)."},
        {"service name in another case", R"({"openai": []})",
         "\"openai\" is not a service (OpenRouter, OpenAI)."},
        {"line break in a service name", R"({"Open\nAI": []})",
         "\"Open\\nAI\" is not a service (OpenRouter, OpenAI)."},
        {"service value not a list", R"({"OpenAI": {"name": "A", "id": "a"}})",
         "\"OpenAI\" is not a list of models."},
        {"entry not an object", openrouter(R"("recraft/recraft-v4")"),
         "OpenRouter entry 2 is not an object."},
        {"no name", openrouter(R"({"id": "a"})"), "OpenRouter entry 2 has no \"name\"."},
        {"null name", openrouter(R"({"name": null, "id": "a"})"),
         "OpenRouter entry 2 has no \"name\"."},
        {"blank name", openrouter(R"({"name": " \t ", "id": "a"})"),
         "OpenRouter entry 2 has no \"name\"."},
        {"name not text", openrouter(R"({"name": 5, "id": "a"})"),
         "OpenRouter entry 2: \"name\" is not text."},
        {"control character in the name", openrouter(R"({"name": "A\nB", "id": "a"})"),
         "OpenRouter entry 2: \"name\" holds a control character."},
        {"no id", openrouter(R"({"name": "A"})"), "OpenRouter entry 2 has no \"id\"."},
        {"empty id", openrouter(R"({"name": "A", "id": ""})"), "OpenRouter entry 2 has no \"id\"."},
        {"id not text", openrouter(R"({"name": "A", "id": 42})"),
         "OpenRouter entry 2: \"id\" is not text."},
        {"space in the id", openrouter(R"({"name": "A", "id": "recraft/recraft v4"})"),
         "OpenRouter entry 2: \"id\" holds white space or a control character."},
        {"space around the id", openrouter(R"({"name": "A", "id": " a"})"),
         "OpenRouter entry 2: \"id\" holds white space or a control character."},
        {"no-break space in the id", openrouter("{\"name\": \"A\", \"id\": \"a\u00a0b\"}"),
         "OpenRouter entry 2: \"id\" holds white space or a control character."},
        {"control character in the id", openrouter(R"({"name": "A", "id": "a\u0007"})"),
         "OpenRouter entry 2: \"id\" holds white space or a control character."},
        {"name repeated after trimming", openrouter(R"({"name": " Recraft V4 ", "id": "b"})"),
         "OpenRouter entry 2 repeats the name \"Recraft V4\"."},
        {"unknown endpoint", openrouter(R"({"name": "A", "id": "a", "endpoint": "completions"})"),
         "OpenRouter entry 2: \"endpoint\" must be \"images\" or \"chat\"."},
        {"endpoint in another case", openrouter(R"({"name": "A", "id": "a", "endpoint": "Chat"})"),
         "OpenRouter entry 2: \"endpoint\" must be \"images\" or \"chat\"."},
        {"endpoint not text", openrouter(R"({"name": "A", "id": "a", "endpoint": null})"),
         "OpenRouter entry 2: \"endpoint\" must be \"images\" or \"chat\"."},
        {"endpoint for OpenAI", R"({"OpenAI": [{"name": "A", "id": "a", "endpoint": "images"}]})",
         "OpenAI entry 1 has an \"endpoint\"; only OpenRouter models choose one."},
        {"one byte over 1 MiB",
         padded(R"({"OpenAI": [{"name": "Big", "id": "gpt-big"}]})",
                MAX_USER_MODELS_FILE_BYTES + 1),
         "it is larger than 1 MiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A previous good file's models must not survive a bad one.
        write(R"({"OpenAI": [{"name": "Earlier", "id": "earlier"}]})");
        ASSERT_EQ(load_user_models(settings_folder(home_.path())), std::nullopt);
        write(c.text);

        // read_user_models reports the fault with an empty model set. load_user_models returns the
        // same line as its result.
        const UserModelsFile file = read_user_models(settings_folder(home_.path()));
        EXPECT_TRUE(file.models.empty());
        EXPECT_EQ(file.ignored_line, ignored_line(c.fault));
        EXPECT_EQ(load_user_models(settings_folder(home_.path())), ignored_line(c.fault));

        // After the bad file, both services resolve exactly their built-in rows again.
        EXPECT_EQ(sent_as("OpenRouter"), BUILT_IN_OPENROUTER);
        EXPECT_EQ(sent_as("OpenAI"), BUILT_IN_OPENAI);
    }
}

TEST_F(UserModelsFileTest, MissingFileIsSilentAndOtherKindsOfFileAreIgnored) {
    // A missing file is not an error: there is no ignored line.
    EXPECT_EQ(read_user_models(settings_folder(home_.path())).ignored_line, std::nullopt);

    // A folder at the file's path is reported as not a regular file.
    std::filesystem::create_directories(path());
    EXPECT_EQ(read_user_models(settings_folder(home_.path())).ignored_line,
              ignored_line("it is not a regular file."));
    std::filesystem::remove(path());

    // Opening a pipe would wait for a writer that never comes: start-up must not hang on it.
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    EXPECT_EQ(read_user_models(settings_folder(home_.path())).ignored_line,
              ignored_line("it is not a regular file."));
}

// Each install replaces the whole user set: installing for OpenRouter drops OpenAI's "Mine", and
// installing nothing restores the built-in rows. PROVIDER_MODELS still lists seven OpenRouter
// names afterwards.
TEST(UserModels, InstalledModelsAreReplacedWholeAndCopiesStayTheCallers) {
    test::InstalledUserModels first(
        UserModels{{"OpenAI", {UserModel{"Mine", "gpt-mine", std::nullopt, std::nullopt}}}});
    // The user's names come after the built-in ones. The returned list is the caller's own copy.
    auto copy = get_models_for_provider("OpenAI");
    std::vector<std::string> with_mine = OPENAI_MODELS;
    with_mine.push_back("Mine");
    EXPECT_EQ(copy, with_mine);
    copy.push_back("changed");
    EXPECT_EQ(get_models_for_provider("OpenAI"), with_mine);
    EXPECT_EQ(find_user_model("OpenAI", "Mine")->id, "gpt-mine");
    // Exact service name, exact display name.
    EXPECT_EQ(find_user_model("OpenRouter", "Mine"), std::nullopt);
    EXPECT_EQ(find_user_model("OpenAI", "mine"), std::nullopt);

    install_user_models(
        {{"OpenRouter", {UserModel{"Other", "x/other", ModelEndpoint::chat, std::nullopt}}}});
    EXPECT_EQ(get_models_for_provider("OpenAI"), OPENAI_MODELS);
    EXPECT_EQ(get_models_for_provider("OpenRouter").back(), "Other");

    install_user_models({});
    EXPECT_EQ(sent_as("OpenRouter"), BUILT_IN_OPENROUTER);
    EXPECT_EQ(PROVIDER_MODELS.at("OpenRouter").size(), 7u);
}

// A saved user model is kept while the file lists it and falls back to the service's first
// model once it is gone.
TEST(UserModels, SavedUserModelLoadsOnlyWhileListed) {
    // A saved model name loads only while some list holds it. For OpenAI, where nothing of its own
    // was saved, the result is its default. Once the inner scope ends and the built-ins are
    // restored, OpenRouter falls back to FLUX Dev.
    test::TempFolder home;
    MemoryCredentialStore store;
    const SettingsService settings(home.path(), store);
    settings.save_ai_provider("OpenRouter");
    settings.save_ai_model("Recraft V4");

    {
        test::InstalledUserModels listed(UserModels{
            {"OpenRouter", {UserModel{"Recraft V4", "recraft/recraft-v4", {}, std::nullopt}}}});
        EXPECT_EQ(settings.load_ai_model("OpenRouter"), "Recraft V4");
        EXPECT_EQ(settings.load_ai_model("OpenAI"), "GPT Image 2.6 Flare");
    }
    EXPECT_EQ(settings.load_ai_model("OpenRouter"), "FLUX Dev");
}

// The adapters send the user's identifier, to the endpoint the file chose or the rule gives.
TEST(UserModels, AdaptersSendTheUserIdentifierToItsEndpoint) {
    // FLUX Dev is redefined here with the images endpoint. FLUX Schnell is not listed, so it keeps
    // its built-in chat route.
    test::InstalledUserModels installed(UserModels{
        {"OpenRouter",
         {UserModel{"Recraft V4", "recraft/recraft-v4", ModelEndpoint::images, std::nullopt},
          UserModel{"Kontext", "black-forest-labs/flux.1-kontext", std::nullopt, std::nullopt},
          UserModel{"Banana", "google/nano-banana", ModelEndpoint::chat, std::nullopt},
          UserModel{"FLUX Dev", "black-forest-labs/flux.2-max", ModelEndpoint::images,
                    std::nullopt}}},
        {"OpenAI", {UserModel{"GPT Image 1.5", "gpt-image-1.5", std::nullopt, std::nullopt}}},
    });
    const std::string png = test::fake_png(200);
    const std::string b64 = test::base64_encode(png);
    // Images endpoints answer with data[0].b64_json, and the chat endpoint with a data URL inside
    // choices[0].message.images. Either yields the same PNG bytes.
    const Json images = {{"data", {{{"b64_json", b64}}}}};
    const Json chat = {
        {"choices",
         {{{"message",
            {{"images", {{{"image_url", {{"url", "data:image/png;base64," + b64}}}}}}}}}}}};
    const struct {
        std::string service, display_name, sent_model, path;
    } cases[] = {
        {"OpenRouter", "Recraft V4", "recraft/recraft-v4", "/api/v1/images"},
        {"OpenRouter", "Kontext", "black-forest-labs/flux.1-kontext", "/api/v1/chat/completions"},
        {"OpenRouter", "Banana", "google/nano-banana", "/api/v1/chat/completions"},
        {"OpenRouter", "FLUX Dev", "black-forest-labs/flux.2-max", "/api/v1/images"},
        {"OpenRouter", "FLUX Schnell", "black-forest-labs/flux.2-flex", "/api/v1/chat/completions"},
        {"OpenAI", "GPT Image 1.5", "gpt-image-1.5", "/v1/images/generations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display_name);
        // A new server for each case, so requests() holds only this case's single request.
        test::StandInServer server;
        server.set_default("/api/v1/images", test::ScriptedAnswer::json(images));
        server.set_default("/api/v1/chat/completions", test::ScriptedAnswer::json(chat));
        server.set_default("/v1/images/generations", test::ScriptedAnswer::json(images));
        test::TempFolder folder;
        const auto output = folder / "image_001.png";

        // Real adapters pointed at the local server's connection, so the request path and body can
        // be read back.
        const ProviderRegistry registry{
            {"OpenRouter", providers::openrouter::adapter(server.connection())},
            {"OpenAI", providers::openai::adapter(server.connection())},
        };
        generate_image(registry, c.service, "A red fox", output, c.display_name, "16:9", "None",
                       "sk-test");

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        // The path shows which endpoint was chosen. The body's model is the id, never the display
        // name.
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_EQ(requests[0].json()["model"], c.sent_model);
        // The decoded image is written to the output path byte for byte.
        EXPECT_EQ(test::read_bytes(output), png);
    }
}

}  // namespace
}  // namespace orvanta
