// The services' current model lists in the window: kept lists loaded at start, a list a day old
// fetched in the background after the first paint, the refresh button beside the model menu,
// and the marks of models a fresh list lacks; all against the local HTTPS stand-in.

#include <chrono>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/settings/kept_model_lists.h"
#include "offer_window.h"
#include "support/log_capture.h"
#include "ui/components/ai_model.h"
#include "ui/components/api_key.h"
#include "ui/components/prompt_input.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::ScriptedAnswer;

// The seven OpenRouter built-ins in menu order, as BUILT_IN_OPENROUTER_IDS lists them; the menu
// shows exactly these until a list adds or marks entries.
const QStringList BUILT_IN_NAMES{"FLUX Dev", "FLUX Schnell",       "Recraft V3",  "GPT Image",
                                 "SDXL",     "Gemini 3 Pro Image", "Recraft V4.1"};
// Status text expected whenever the chosen Recraft V3 is missing from the service's list.
const QString NOT_OFFERED_RECRAFT = QStringLiteral(
    "Recraft V3 is no longer offered by OpenRouter. Choose another model, or refresh the list.");

// Adds the refresh button beside the model menu and a user's pick to the shared offer-window
// fixture.
class WindowModelLists : public test::OfferWindowTest {
  protected:
    QPushButton* refresh_button() const {
        return window_->settings_panel->ai_model->refresh_button;
    }

    // With no position given, QTest clicks the button's centre.
    void click_refresh() { QTest::mouseClick(refresh_button(), Qt::LeftButton); }

    // What a user does: picks an entry of the menu.
    void pick(const QString& shown) {
        const int index = model_dropdown()->findText(shown);
        // findText gives -1 when no entry shows that text.
        ASSERT_GE(index, 0) << shown.toStdString();
        model_dropdown()->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so it is emitted here as a real pick would be.
        Q_EMIT model_dropdown()->activated(index);
    }
};

TEST_F(WindowModelLists, RefreshButtonAddsListedModelsAndMarksBuiltInsTheListLacks) {
    write_settings("OpenRouter", "FLUX Schnell");
    // A fresh kept list of every built-in: nothing is due at start.
    keep_openrouter_list(test::kept_openrouter_list({}, 1h));
    server_.set_default(test::MODELS_PATH, ScriptedAnswer::json(test::openrouter_list(
                                               {"recraft-ai/recraft-v3"},
                                               {{"recraft/recraft-v4", "Recraft: Recraft V4"},
                                                {"black-forest-labs/flux.2-max", "FLUX.2 Max"}})));
    open_window();
    // A kept list naming every built-in adds and marks nothing.
    ASSERT_EQ(test::entries_of(model_dropdown()), BUILT_IN_NAMES);
    EXPECT_EQ(refresh_button()->accessibleName(), ui::REFRESH_MODELS_TEXT);
    EXPECT_EQ(refresh_button()->toolTip(), ui::REFRESH_MODELS_TEXT);
    ASSERT_TRUE(refresh_button()->isEnabled());

    click_refresh();
    // The answer comes through the event loop, which has not turned since the click.
    EXPECT_FALSE(refresh_button()->isEnabled());
    EXPECT_TRUE(window_->is_model_list_fetching(QStringLiteral("OpenRouter")));
    ASSERT_TRUE(lists_settled());

    // itemData keeps the plain names while itemText carries the mark; index 2 is Recraft V3, the
    // third built-in.
    const QStringList names = BUILT_IN_NAMES + QStringList{"Recraft: Recraft V4", "FLUX.2 Max"};
    QStringList shown = names;
    shown[2] = QStringLiteral("Recraft V3 (not offered)");
    EXPECT_EQ(test::entries_of(model_dropdown()), shown);
    EXPECT_EQ(test::names_of(model_dropdown()), names);
    // The choice stands, shown and saved.
    EXPECT_EQ(window_->settings_panel->ai_model->get_selected(), QStringLiteral("FLUX Schnell"));
    EXPECT_EQ(model_dropdown()->currentText(), QStringLiteral("FLUX Schnell"));
    EXPECT_EQ(saved_settings()["ai_model"], "FLUX Schnell");
    // Eight: six listed built-ins plus the two added models.
    EXPECT_EQ(status(), QStringLiteral("OpenRouter lists 8 image models."));
    EXPECT_TRUE(refresh_button()->isEnabled());
    // Asked once, without a key (there is none), and kept for the next start.
    const auto asked = server_.requests_to(test::MODELS_PATH);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].has_header("Authorization"));
    const KeptList kept = read_kept_list(settings_dir(), "OpenRouter");
    ASSERT_TRUE(kept.list.has_value());
    // Eight models in the kept file: the listed ones, not the marked built-in.
    EXPECT_EQ(kept.list->models.size(), 8u);

    // A pick saves the model's name, never the text its entry shows.
    pick(QStringLiteral("FLUX.2 Max"));
    EXPECT_EQ(saved_settings()["ai_model"], "FLUX.2 Max");
    // The marked entry saves its plain name, and choosing it puts the not-offered message on the
    // status line.
    pick(QStringLiteral("Recraft V3 (not offered)"));
    EXPECT_EQ(saved_settings()["ai_model"], "Recraft V3");
    EXPECT_EQ(window_->settings_panel->ai_model->get_selected(), QStringLiteral("Recraft V3"));
    EXPECT_EQ(status(), NOT_OFFERED_RECRAFT);
}

// Four bad answers, each queued for one refresh: every one must leave its reason on the status
// line and the same line in the log, while the menu, choice, saved settings and kept file stay as
// before.
TEST_F(WindowModelLists, FailedRefreshChangesNothingAndSaysWhyOnTheStatusLine) {
    write_settings("OpenRouter", "GPT Image");
    const LiveModelList kept = test::kept_openrouter_list({"recraft-ai/recraft-v3"}, 1h);
    keep_openrouter_list(kept);
    open_window();
    const QStringList before = test::entries_of(model_dropdown());
    // The kept list lacks Recraft V3, so its entry starts marked.
    ASSERT_TRUE(before.contains(QStringLiteral("Recraft V3 (not offered)")));
    // The kept file's bytes, compared after each failure to show it was not rewritten.
    const std::string kept_text = test::read_bytes(kept_list_path(settings_dir(), "OpenRouter"));

    const struct {
        const char* what;
        ScriptedAnswer answer;
        const char* message;
    } cases[] = {
        {"server error", ScriptedAnswer::json({{"error", {{"message", "Internal error"}}}}, 500),
         "The OpenRouter model list could not be fetched: HTTP 500."},
        {"not JSON", ScriptedAnswer::text("<html>Down for maintenance</html>", 200),
         "The OpenRouter model list was not usable: the answer is not a JSON object."},
        {"no data list", ScriptedAnswer::json({{"models", Json::array()}}),
         "The OpenRouter model list was not usable: the answer has no \"data\" list."},
        {"no image model", ScriptedAnswer::json({{"data", Json::array()}}),
         "The OpenRouter model list was not usable: the answer names no image model."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_.enqueue(test::MODELS_PATH, c.answer);
        // A new capture each pass, so a case sees only its own log lines.
        test::LogCapture log;
        click_refresh();
        ASSERT_TRUE(lists_settled());
        const std::string shown = status().toStdString();
        EXPECT_EQ(shown, c.message);
        EXPECT_TRUE(log.has_line("[Models] " + shown)) << log.text();
        EXPECT_EQ(test::entries_of(model_dropdown()), before);
        EXPECT_EQ(model_dropdown()->currentText(), QStringLiteral("GPT Image"));
        EXPECT_EQ(saved_settings()["ai_model"], "GPT Image");
        EXPECT_EQ(test::read_bytes(kept_list_path(settings_dir(), "OpenRouter")), kept_text);
        // The button is usable again after each failure.
        EXPECT_TRUE(refresh_button()->isEnabled());
    }
}

// Six start-up cases, each on a new home and with its own expected fetches: OpenRouter's list is
// asked for when nothing usable is kept or the kept list is 25 hours old, not when it is an hour
// old, and OpenAI's only in the last case; the choice always stays GPT Image.
TEST_F(WindowModelLists, StartUpFetchesInTheBackgroundOnlyTheListsThatAreDue) {
    server_.set_default(test::MODELS_PATH,
                        ScriptedAnswer::json(test::openrouter_list(
                            {}, {{"black-forest-labs/flux.2-max", "FLUX.2 Max"}})));
    // OpenAI's model list names three ids, among them gpt-image-3, which the catalogue should hold
    // after a fetch.
    server_.set_default("/v1/models",
                        ScriptedAnswer::json({{"object", "list"},
                                              {"data",
                                               {{{"id", "gpt-image-2"}, {"object", "model"}},
                                                {{"id", "gpt-image-3"}, {"object", "model"}},
                                                {{"id", "whisper-1"}, {"object", "model"}}}}}));
    enum class Kept { none, stale, fresh, damaged };
    const struct {
        const char* what;
        Kept kept;
        const char* stored_key;
        bool openrouter_fetched;
        bool openai_fetched;
    } cases[] = {
        {"no kept list", Kept::none, "", true, false},
        {"kept more than a day ago", Kept::stale, "", true, false},
        {"kept an hour ago", Kept::fresh, "", false, false},
        {"damaged kept list", Kept::damaged, "", true, false},
        {"an OpenRouter key goes with the public list", Kept::none, "sk-or-v1-window", true, false},
        {"a key for OpenAI lets its list be fetched too", Kept::fresh, "sk-proj-window", false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        new_home();
        write_settings("OpenRouter", "GPT Image");
        // Only cases with a key put one in the credential store.
        if (*c.stored_key != '\0') {
            harness_->credentials->key = c.stored_key;
        }
        const std::filesystem::path kept_file = kept_list_path(settings_dir(), "OpenRouter");
        if (c.kept == Kept::stale) {
            keep_openrouter_list(test::kept_openrouter_list({}, 25h));
        } else if (c.kept == Kept::fresh) {
            keep_openrouter_list(test::kept_openrouter_list({}, 1h));
        } else if (c.kept == Kept::damaged) {
            // A kept file cut off inside its JSON, which must be logged and ignored.
            test::write_bytes(kept_file, "{\"fetched_at\": 17");
        }
        const std::size_t openrouter_before = server_.requests_to(test::MODELS_PATH).size();
        const std::size_t openai_before = server_.requests_to("/v1/models").size();

        test::LogCapture log;
        open_window();
        // Each fetch starts when the stored key has been read, so by now it runs or has ended.
        ASSERT_TRUE(lists_settled());
        const std::size_t openrouter_asked =
            server_.requests_to(test::MODELS_PATH).size() - openrouter_before;
        const std::size_t openai_asked = server_.requests_to("/v1/models").size() - openai_before;
        EXPECT_EQ(openrouter_asked, c.openrouter_fetched ? 1u : 0u);
        EXPECT_EQ(openai_asked, c.openai_fetched ? 1u : 0u);
        // new_home clears settled_, so it counts this window's finished fetches: one per service
        // fetched.
        EXPECT_EQ(settled_.size(), static_cast<qsizetype>(c.openrouter_fetched) +
                                       static_cast<qsizetype>(c.openai_fetched));
        if (c.kept == Kept::damaged) {
            // The log names the damaged file's path.
            EXPECT_TRUE(log.has_line_starting_with("[Models] Kept model list " +
                                                   kept_file.string() + " ignored ("))
                << log.text();
        }
        if (c.openrouter_fetched) {
            const auto request = server_.requests_to(test::MODELS_PATH).back();
            // The header carries the stored key as a bearer token, or is expected empty when there
            // is none.
            EXPECT_EQ(request.header("Authorization"),
                      *c.stored_key != '\0' ? "Bearer " + std::string(c.stored_key) : "");
            // The answer fills the menu and is kept; the choice stands.
            EXPECT_EQ(test::entries_of(model_dropdown()),
                      BUILT_IN_NAMES + QStringList{"FLUX.2 Max"});
            EXPECT_TRUE(read_kept_list(settings_dir(), "OpenRouter").list.has_value());
        }
        if (c.openai_fetched) {
            EXPECT_EQ(server_.requests_to("/v1/models").back().header("Authorization"),
                      "Bearer " + std::string(c.stored_key));
            // The fetched OpenAI ids reach the process-wide catalogue.
            EXPECT_TRUE(find_catalogue_model("OpenAI", "gpt-image-3").has_value());
        }
        EXPECT_EQ(model_dropdown()->currentText(), QStringLiteral("GPT Image"));
        EXPECT_EQ(saved_settings()["ai_model"], "GPT Image");
        // Start-up fetches report on the console only.
        EXPECT_FALSE(recorder_->messages.join('\n').contains(QStringLiteral(" lists ")));
    }
}

// A 502 at start shows in the log only: the status line keeps its waiting text, no status message
// mentions the model list, and the menu keeps the built-ins.
TEST_F(WindowModelLists, OfflineAtStartIsAConsoleLineOnly) {
    write_settings("OpenRouter", "GPT Image");
    server_.set_default(test::MODELS_PATH, ScriptedAnswer::text("<html>bad gateway</html>", 502));
    test::LogCapture log;
    open_window();
    ASSERT_TRUE(lists_settled());
    EXPECT_TRUE(log.has_line("[Models] The OpenRouter model list could not be fetched: HTTP 502."))
        << log.text();
    EXPECT_EQ(status(), QStringLiteral("Waiting for API key"));
    for (const QString& message : recorder_->messages) {
        EXPECT_FALSE(message.contains(QStringLiteral("model list"))) << message.toStdString();
    }
    EXPECT_EQ(test::entries_of(model_dropdown()), BUILT_IN_NAMES);
}

// A model known only from a fresh kept list is restored as the choice, and its batch sends the
// service id, not the name.
TEST_F(WindowModelLists, SavedModelOfAKeptListLoadsAndReachesTheServiceByItsId) {
    write_settings("OpenRouter", "FLUX.2 Max");
    keep_openrouter_list(
        test::kept_openrouter_list({}, 1h, {{"black-forest-labs/flux.2-max", "FLUX.2 Max"}}));
    open_window();
    EXPECT_EQ(test::entries_of(model_dropdown()), BUILT_IN_NAMES + QStringList{"FLUX.2 Max"});
    EXPECT_EQ(model_dropdown()->currentText(), QStringLiteral("FLUX.2 Max"));

    window_->prompt_input->set_prompts_text(QStringLiteral("A red fox"));
    // The key is typed into the entry as a user would.
    QTest::keyClicks(window_->settings_panel->api_key->entry, QStringLiteral("sk-typed"));
    click_create();
    ASSERT_TRUE(window_->is_generating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->is_generating(); }, test::ANSWER_WAIT_MS));
    // Whichever endpoint the catalogue's rule gives it, the request names the listed id.
    auto requests = server_.requests_to(test::IMAGES_PATH);
    const auto chat = server_.requests_to(test::CHAT_PATH);
    requests.insert(requests.end(), chat.begin(), chat.end());
    // Exactly one request across both endpoints for the single prompt.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].json()["model"], "black-forest-labs/flux.2-max");
}

// Recraft V3 is chosen but missing from the list, either a fresh kept one or the one fetched at
// start over a stale kept one; both ways it stays chosen, marked and saved, and a second refresh
// does not repeat its message.
TEST_F(WindowModelLists, SavedModelAFreshListLacksStaysChosenMarkedAndIsNamedOnce) {
    const struct {
        const char* what;
        // Kept an hour ago, or a day ago with the fetch at start lacking it.
        bool kept_fresh;
    } cases[] = {
        {"a fresh kept list lacks it", true},
        {"the list fetched at start lacks it", false},
    };
    server_.set_default(test::MODELS_PATH,
                        ScriptedAnswer::json(test::openrouter_list({"recraft-ai/recraft-v3"})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        new_home();
        write_settings("OpenRouter", "Recraft V3");
        // Fresh case: no start fetch, and the kept list lacks it. Stale case: the kept list has
        // every built-in, and the start fetch drops Recraft V3.
        keep_openrouter_list(c.kept_fresh
                                 ? test::kept_openrouter_list({"recraft-ai/recraft-v3"}, 1h)
                                 : test::kept_openrouter_list({}, 25h));
        open_window();
        ASSERT_TRUE(lists_settled());
        EXPECT_EQ(window_->settings_panel->ai_model->get_selected(), QStringLiteral("Recraft V3"));
        EXPECT_EQ(model_dropdown()->currentText(), QStringLiteral("Recraft V3 (not offered)"));
        EXPECT_EQ(status(), NOT_OFFERED_RECRAFT);
        EXPECT_EQ(saved_settings()["ai_model"], "Recraft V3");

        // Said once: a refresh with the same answer reports the list, not the model again.
        click_refresh();
        ASSERT_TRUE(lists_settled());
        // Six: the seven built-ins less Recraft V3.
        EXPECT_EQ(status(), QStringLiteral("OpenRouter lists 6 image models."));
        // The recorder saw the message once, from start-up.
        EXPECT_EQ(recorder_->messages.count(NOT_OFFERED_RECRAFT), 1);
        EXPECT_EQ(model_dropdown()->currentText(), QStringLiteral("Recraft V3 (not offered)"));
    }
}

// A model only a stale kept list named is dropped by the start fetch: it stays chosen and marked,
// and Create is refused with the same message before any request.
TEST_F(WindowModelLists, ChosenListedModelThatANewListDropsStaysShownButIsNotSent) {
    write_settings("OpenRouter", "FLUX.2 Max");
    keep_openrouter_list(
        test::kept_openrouter_list({}, 25h, {{"black-forest-labs/flux.2-max", "FLUX.2 Max"}}));
    server_.set_default(test::MODELS_PATH, ScriptedAnswer::json(test::openrouter_list({})));
    open_window();
    ASSERT_TRUE(lists_settled());
    // The catalogue no longer has it; the window does not silently choose another.
    EXPECT_EQ(model_dropdown()->currentText(), QStringLiteral("FLUX.2 Max (not offered)"));
    EXPECT_EQ(window_->settings_panel->ai_model->get_selected(), QStringLiteral("FLUX.2 Max"));
    const QString message = QStringLiteral(
        "FLUX.2 Max is no longer offered by OpenRouter. Choose another model, or refresh the "
        "list.");
    EXPECT_EQ(status(), message);
    EXPECT_EQ(saved_settings()["ai_model"], "FLUX.2 Max");

    window_->prompt_input->set_prompts_text(QStringLiteral("A red fox"));
    QTest::keyClicks(window_->settings_panel->api_key->entry, QStringLiteral("sk-typed"));
    click_create();
    // Nothing starts and neither endpoint is asked.
    EXPECT_FALSE(window_->is_generating());
    EXPECT_EQ(status(), message);
    EXPECT_TRUE(server_.requests_to(test::IMAGES_PATH).empty());
    EXPECT_TRUE(server_.requests_to(test::CHAT_PATH).empty());
}

}  // namespace
}  // namespace orvanta
