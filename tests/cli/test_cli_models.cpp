// The user's models file through orvanta-cli: `models` marks its entries, `models --json` lists
// the merged catalogue for scripts, `generate --model` sends a user model's identifier to its
// endpoint, and a faulty file is named on standard error while the built-in models stay.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli_run.h"
#include "core/settings/memory_credential_store.h"
#include "core/text/json_text.h"
#include "routed_stand_in.h"
#include "support/installed_user_models.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RoutedStandIn;

// Two services' entries. "FLUX Dev" shares its name with a built-in OpenRouter row, so it takes
// that row's place at the top of the list. "Recraft V4", "Banana" and "GPT Image 1.5" are new
// names and follow the built-in rows in file order. "FLUX Dev" names no endpoint and is listed
// with "chat".
constexpr const char* USER_MODELS = R"({
  "OpenRouter": [
    {"name": "Recraft V4", "id": "recraft/recraft-v4", "endpoint": "images"},
    {"name": "FLUX Dev", "id": "black-forest-labs/flux.3"},
    {"name": "Banana", "id": "google/nano-banana", "endpoint": "chat"}
  ],
  "OpenAI": [{"name": "GPT Image 1.5", "id": "gpt-image-1.5"}]
})";

// Every test drives the command line in process through one CliServices value, which this fixture
// points at a temporary home, an in-memory key and the routed providers.
class CliModels : public testing::Test {
  protected:
    // The environment lookup answers nothing for every name, so variables of the machine running
    // the tests never reach a command. The pause does nothing, so any wait a command asks for
    // returns at once.
    CliModels() {
        services_.home_dir = home_.path();
        // The lambda returns store_ by reference, so a test that changes the stored key changes
        // what the next run sees.
        services_.credentials = [this]() -> CredentialStore& { return store_; };
        services_.environment = [](const std::string&) -> std::optional<std::string> {
            return std::nullopt;
        };
        services_.providers = &routed_.registry;
        services_.pause = [](int) {};
    }

    // Creates the settings folder first so the file has a parent, then replaces the whole file
    // with the given text.
    void write_models(const std::string& text) {
        fs::create_directories(home_ / ".orvanta");
        test::write_bytes(models_file(), text);
    }
    // The same path appears in the expected "[Models] … ignored" messages, so both must agree.
    fs::path models_file() const { return home_ / ".orvanta" / "models.json"; }

    // Each call reads the models file as it is at that moment, so a test can write, run, remove
    // and run again in one body.
    CliResult run(const std::vector<std::string>& args) {
        return test::run_cli_in_process(args, services_);
    }

    // The temporary home; the models file lives in its .orvanta folder.
    test::TempFolder home_;
    test::TempFolder output_;
    // The store holds one key, and every run in this file uses it.
    MemoryCredentialStore store_{std::string("sk-stored-models")};
    RoutedStandIn routed_;
    cli::CliServices services_;
    // Each command installs its home's models; the built-in catalogue is back afterwards.
    test::InstalledUserModels restore_;
};

// The text listing keeps every built-in row in its built-in order. The file's entries appear among
// them, each marked "(user)".
TEST_F(CliModels, ModelsMarksTheUserEntriesAndKeepsTheBuiltInRows) {
    write_models(USER_MODELS);

    const CliResult result = run({"models"});

    // A plain listing ends with the same code as a batch that saved everything.
    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED);
    EXPECT_EQ(result.err, "");
    // OpenRouter: the user's FLUX Dev stands where the built-in FLUX Dev would be, and the two new
    // names close the list. OpenAI: the one new name is last.
    const std::string expected =
        "Services and models (display name, then the id sent):\n"
        "  OpenRouter (default)\n"
        "    FLUX Dev  black-forest-labs/flux.3  (user)\n"
        "    FLUX Schnell  black-forest-labs/flux.2-flex\n"
        "    Recraft V3  recraft-ai/recraft-v3\n"
        "    GPT Image  openai/gpt-5-image\n"
        "    SDXL  google/gemini-2.5-flash-image\n"
        "    Gemini 3 Pro Image  google/gemini-3-pro-image-preview\n"
        "    Recraft V4.1  recraft/recraft-v4.1\n"
        "    Recraft V4  recraft/recraft-v4  (user)\n"
        "    Banana  google/nano-banana  (user)\n"
        "  OpenAI\n"
        "    GPT Image 2.6 Flare  gpt-image-2.6-flare\n"
        "    GPT Image 2.6 Sunburst  gpt-image-2.6-sunburst\n"
        "    GPT Image 2.5 Flare  gpt-image-2.5-flare\n"
        "    GPT Image 2.5 Sunburst  gpt-image-2.5-sunburst\n"
        "    GPT Image 2  gpt-image-2\n"
        "    GPT-Image-1  gpt-image-1\n"
        "    GPT Image 1.5  gpt-image-1.5  (user)\n"
        "Styles:\n";
    // Only the part before the styles is compared, since the listing goes on after "Styles:".
    EXPECT_EQ(result.out.substr(0, expected.size()), expected) << result.out;
}

// The JSON form holds the same rows in the same order as the text form, with each row's endpoint
// and source spelled out for scripts.
TEST_F(CliModels, ModelsJsonListsTheMergedCatalogueForScripts) {
    write_models(USER_MODELS);

    const CliResult result = run({"models", "--json"});

    EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED);
    EXPECT_EQ(result.err, "");
    // Builds one expected row. The three offer members are null because no list was fetched.
    const auto row = [](const char* service, const char* name, const char* id, const char* endpoint,
                        const char* source) {
        // No list was fetched: nothing is known of the models' offer.
        return Json{{"service", service},
                    {"name", name},
                    {"id", id},
                    {"endpoint", endpoint},
                    {"source", source},
                    {"available", nullptr},
                    {"takes_images", nullptr},
                    {"price_per_image_usd", nullptr}};
    };
    // The source tells "user" rows from "builtin" ones. A row taken over by the user, such as FLUX
    // Dev, reports "user" and the identifier from the file.
    const Json expected = Json::array({
        row("OpenRouter", "FLUX Dev", "black-forest-labs/flux.3", "chat", "user"),
        row("OpenRouter", "FLUX Schnell", "black-forest-labs/flux.2-flex", "chat", "builtin"),
        row("OpenRouter", "Recraft V3", "recraft-ai/recraft-v3", "images", "builtin"),
        row("OpenRouter", "GPT Image", "openai/gpt-5-image", "images", "builtin"),
        row("OpenRouter", "SDXL", "google/gemini-2.5-flash-image", "images", "builtin"),
        row("OpenRouter", "Gemini 3 Pro Image", "google/gemini-3-pro-image-preview", "images",
            "builtin"),
        row("OpenRouter", "Recraft V4.1", "recraft/recraft-v4.1", "images", "builtin"),
        row("OpenRouter", "Recraft V4", "recraft/recraft-v4", "images", "user"),
        row("OpenRouter", "Banana", "google/nano-banana", "chat", "user"),
        row("OpenAI", "GPT Image 2.6 Flare", "gpt-image-2.6-flare", "images", "builtin"),
        row("OpenAI", "GPT Image 2.6 Sunburst", "gpt-image-2.6-sunburst", "images", "builtin"),
        row("OpenAI", "GPT Image 2.5 Flare", "gpt-image-2.5-flare", "images", "builtin"),
        row("OpenAI", "GPT Image 2.5 Sunburst", "gpt-image-2.5-sunburst", "images", "builtin"),
        row("OpenAI", "GPT Image 2", "gpt-image-2", "images", "builtin"),
        row("OpenAI", "GPT-Image-1", "gpt-image-1", "images", "builtin"),
        row("OpenAI", "GPT Image 1.5", "gpt-image-1.5", "images", "user"),
    });
    // Member order counts too: the rows read the same to a person and to a script.
    EXPECT_EQ(loads_json(result.out), expected) << result.out;
}

// A file with one bad entry is dropped whole, for the text and the JSON listing alike. Only a
// single line on standard error tells of it.
TEST_F(CliModels, IgnoredFileIsNamedOnStandardErrorAndTheBuiltInModelsAreListed) {
    // Both forms run through the same steps, so each reports the file and falls back to the
    // built-in rows in the same way.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"models"}, std::vector<std::string>{"models", "--json"}}) {
        SCOPED_TRACE(args.back());
        // The baseline run happens before any file exists. On the second pass the file has already
        // been removed, so the baseline again holds only built-in rows.
        const CliResult built_in = run(args);
        // The entry has a name but no "id", which is enough to ignore the whole file.
        write_models(R"({"OpenRouter": [{"name": "Recraft V4"}]})");

        const CliResult result = run(args);

        EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED);
        // Entries are counted from one within their service, so the first OpenRouter entry is
        // "entry 1".
        EXPECT_EQ(result.err, "[Models] " + models_file().string() +
                                  " ignored: OpenRouter entry 1 has no \"id\".\n");
        // Output that equals the baseline shows that nothing of the ignored file reached the
        // listing.
        EXPECT_EQ(result.out, built_in.out);
        // The built-in "Recraft V4.1" is another name.
        EXPECT_EQ(built_in.out.find("Recraft V4 "), std::string::npos);
        // The quoted form covers the JSON listing, where the name stands between quotation marks.
        EXPECT_EQ(built_in.out.find("\"Recraft V4\""), std::string::npos);
        // Removed so the next pass's baseline run again starts without a file.
        fs::remove(models_file());
    }
}

// A user model is chosen by its display name. The request goes to the path of its endpoint and
// carries the file's identifier.
TEST_F(CliModels, GenerateSendsTheUserModelIdentifierToItsEndpoint) {
    write_models(USER_MODELS);
    // The chat answer below carries p1's image as a base64 data URL.
    const std::string b64 = test::base64_encode(RoutedStandIn::image_for("p1"));
    // Answers the images endpoint. The chat endpoint gets its own answer just below.
    routed_.answer_images(1);
    // The chat answer nests the image under choices[0].message.images[0].image_url.url.
    routed_.server.set_default(
        "/p1/api/v1/chat/completions",
        test::ScriptedAnswer::json(
            {{"choices",
              {{{"message",
                 {{"images", {{{"image_url", {{"url", "data:image/png;base64," + b64}}}}}}}}}}}}));
    // One prompt, so each run makes exactly one request.
    test::write_bytes(home_ / "prompts.txt", RoutedStandIn::prompt_file_text(1));
    // Each case gives the display name passed to --model, the identifier the body must carry and
    // the path the request must reach.
    const struct {
        const char* model;
        const char* sent;
        const char* path;
    } cases[] = {
        {"Recraft V4", "recraft/recraft-v4", "/p1/api/v1/images"},
        {"Banana", "google/nano-banana", "/p1/api/v1/chat/completions"},
        {"FLUX Dev", "black-forest-labs/flux.3", "/p1/api/v1/chat/completions"},
    };
    // Recraft V4 reaches the images path because the file names "images". FLUX Dev reaches chat
    // although the file names no endpoint.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // The server keeps requests across cases, so the count taken before each run shows that
        // this run added exactly one.
        const std::size_t before = routed_.server.requests_to(c.path).size();

        const CliResult result = run({"generate", (home_ / "prompts.txt").string(), "--model",
                                      c.model, "--out", output_.path().string()});

        EXPECT_EQ(result.code, cli::EXIT_ALL_SAVED) << result.err;
        const auto requests = routed_.server.requests_to(c.path);
        ASSERT_EQ(requests.size(), before + 1);
        // The body's "model" member holds the identifier, never the display name.
        EXPECT_EQ(requests.back().json()["model"], c.sent);
    }
}

// An entry whose identifier is malformed also causes the whole file to be ignored. A model that
// exists only in that file is then unknown, and generate stops before any request.
TEST_F(CliModels, GenerateWithAModelOfAnIgnoredFileIsRefusedWithTheReason) {
    // The identifier contains a space.
    write_models(R"({"OpenRouter": [{"name": "Recraft V4", "id": "recraft/recraft v4"}]})");
    test::write_bytes(home_ / "prompts.txt", RoutedStandIn::prompt_file_text(1));

    const CliResult result = run({"generate", (home_ / "prompts.txt").string(), "--model",
                                  "Recraft V4", "--out", output_.path().string()});

    // The unknown model is a usage error, not a failed batch.
    EXPECT_EQ(result.code, cli::EXIT_USAGE);
    // Standard error carries the reason the file was ignored as well as the refusal of the model,
    // so the user can see why the name is unknown.
    EXPECT_NE(result.err.find("[Models] " + models_file().string() +
                              " ignored: OpenRouter entry 1: \"id\" holds white space or a "
                              "control character.\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Unknown model \"Recraft V4\" for OpenRouter"), std::string::npos)
        << result.err;
    // Nothing was sent to any service.
    EXPECT_EQ(routed_.request_count(), 0);
}

}  // namespace
}  // namespace orvanta
