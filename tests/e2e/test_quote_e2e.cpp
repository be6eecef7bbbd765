// The price of a pack before the click, in the window: the quote beside the prompts' title as
// prompts, variations and the model change, the quote beside the reported cost once the batch
// has run, and the question asked before an OpenRouter batch whose quote is above what the key
// may still spend; all against the local HTTPS stand-in.

#include <chrono>
#include <string>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/offer/price_memory.h"
#include "core/offer/quote.h"
#include "offer_window.h"
#include "support/log_capture.h"
#include "ui/components/ai_model.h"
#include "ui/components/api_key.h"
#include "ui/components/prompt_input.h"
#include "ui/components/variations.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::ScriptedAnswer;

// A user model with a price of its own, on the images endpoint.
constexpr const char* PRICED_MODELS = R"({"OpenRouter": [
    {"name": "Priced", "id": "acme/priced", "endpoint": "images", "price_per_image_usd": 0.04}]})";

class WindowQuote : public test::OfferWindowTest {
  protected:
    WindowQuote() {
        // Nothing is due at start: the only list questions are those a test asks.
        keep_openrouter_list(test::kept_openrouter_list({}, 1h));
    }

    QString quote_line() const { return window_->prompt_input->quote_label->text(); }

    void pick_variations(int count) {
        QTest::mouseClick(window_->settings_panel->variations->button_for(count), Qt::LeftButton);
    }

    void pick_model(const QString& name) {
        QComboBox* dropdown = model_dropdown();
        const int index = dropdown->findData(name);
        ASSERT_GE(index, 0) << name.toStdString();
        dropdown->setCurrentIndex(index);
        Q_EMIT dropdown->activated(index);
    }

    std::size_t image_requests() const {
        return server_.requests_to(test::IMAGES_PATH).size() +
               server_.requests_to(test::CHAT_PATH).size();
    }
};

TEST_F(WindowQuote, QuoteLineFollowsPromptsVariationsAndModel) {
    write_home_file("models.json", PRICED_MODELS);
    write_settings("OpenRouter", "Priced");
    open_window();
    const auto geometry_of_the_header = [&] {
        const auto* input = window_->prompt_input;
        return QList<QRect>{input->label->geometry(),         input->counter_label->geometry(),
                            input->import_button->geometry(), input->clear_button->geometry(),
                            input->toolbar->geometry(),       input->editor_frame->geometry()};
    };
    const QList<QRect> header_before = geometry_of_the_header();
    EXPECT_EQ(quote_line(), QString());

    const struct {
        const char* what;
        std::function<void()> change;
        const char* quote;
    } steps[] = {
        {"three prompts",
         [&] { window_->prompt_input->set_prompts_text(QStringLiteral("Fox\n\nOwl\n\nBear")); },
         "3 images · $0.1200 (models.json)"},
        {"two variations", [&] { pick_variations(2); }, "6 images · $0.2400 (models.json)"},
        {"one prompt left", [&] { window_->prompt_input->set_prompts_text(QStringLiteral("Fox")); },
         "2 images · $0.0800 (models.json)"},
        {"a model without a price", [&] { pick_model(QStringLiteral("SDXL")); },
         "2 images · price unknown"},
        {"the priced model again", [&] { pick_model(QStringLiteral("Priced")); },
         "2 images · $0.0800 (models.json)"},
        {"four variations", [&] { pick_variations(4); }, "4 images · $0.1600 (models.json)"},
        {"no prompts",
         [&] { QTest::mouseClick(window_->prompt_input->clear_button, Qt::LeftButton); }, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(quote_line().toStdString(), step.quote);
        EXPECT_EQ(window_->prompt_input->quote_label->toolTip().toStdString(), step.quote);
    }
    // The quote takes the room right of the title; nothing around it moves.
    window_->prompt_input->set_prompts_text(QStringLiteral("Fox\n\nOwl"));
    ASSERT_FALSE(quote_line().isEmpty());
    // Any layout the new text asks for is done first.
    QCoreApplication::processEvents();
    EXPECT_TRUE(header_before == geometry_of_the_header());
    EXPECT_GT(window_->prompt_input->quote_label->geometry().left(),
              window_->prompt_input->label->geometry().right());
}

TEST_F(WindowQuote, RecentRunsPriceTheQuoteAndABatchTeachesItMore) {
    // Two earlier runs of SDXL cost $0.10 for two images.
    const std::string sdxl_id = "google/gemini-2.5-flash-image";
    std::filesystem::create_directories(settings_dir());
    remember_run_cost(settings_dir(), "OpenRouter", sdxl_id, 2, 0.10);
    write_settings("OpenRouter", "SDXL");
    server_.set_default(test::IMAGES_PATH,
                        ScriptedAnswer::json({{"data", {{{"b64_json", test::base64_encode(png_)}}}},
                                              {"usage", {{"cost", 0.20}}}}));
    open_window();
    window_->prompt_input->set_prompts_text(QStringLiteral("Fox"));
    // Read in the background; the line shows it once read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quote_line() == QStringLiteral("1 image · ≈ $0.0500 (your recent runs)"); },
        test::ANSWER_WAIT_MS))
        << quote_line().toStdString();

    test::LogCapture log;
    QTest::keyClicks(window_->settings_panel->api_key->entry, QStringLiteral("sk-typed"));
    click_create();
    ASSERT_TRUE(window_->is_generating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->is_generating(); }, test::ANSWER_WAIT_MS));
    // The reported cost with the quote made at the click beside it.
    EXPECT_TRUE(log.has_line(
        "Generated 1/1 images, reported cost $0.2000 · quoted ≈ $0.0500 (your recent runs)."))
        << log.text();
    // The run is remembered, and the quote reads the memory anew.
    const auto remembered = remembered_price_per_image(settings_dir(), "OpenRouter", sdxl_id);
    ASSERT_TRUE(remembered.has_value());
    Quote expected;
    expected.images = 1;
    expected.price_per_image_usd = remembered;
    expected.source = QuoteSource::recent_runs;
    ASSERT_NE(quote_text(expected), "1 image · ≈ $0.0500 (your recent runs)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return quote_line().toStdString() == quote_text(expected); },
                                test::ANSWER_WAIT_MS))
        << quote_line().toStdString();
}

class WindowCreditQuestion : public WindowQuote {
  protected:
    // A stored OpenRouter key whose credit the stand-in answers with `remaining` (null: no
    // limit), three prompts of the $0.04 model: a $0.12 quote.
    void open_with_credit(const Json& remaining) {
        write_home_file("models.json", PRICED_MODELS);
        write_settings("OpenRouter", "Priced");
        harness_->credentials->key = "sk-or-v1-credit";
        server_.set_default(test::KEY_PATH, ScriptedAnswer::json({{"data",
                                                                   {{"label", "sk-or-v1-cre...dit"},
                                                                    {"limit", 20},
                                                                    {"limit_remaining", remaining},
                                                                    {"usage", 7.5}}}}));
        open_window();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window_->is_credit_known(); }, test::ANSWER_WAIT_MS));
        window_->prompt_input->set_prompts_text(QStringLiteral("Fox\n\nOwl\n\nBear"));
        ASSERT_EQ(quote_line(), QStringLiteral("3 images · $0.1200 (models.json)"));
    }
};

TEST_F(WindowCreditQuestion, QuoteAboveTheRemainingCreditAsksBeforeStarting) {
    const QString question = QStringLiteral(
        "The quote for this pack, $0.1200 (models.json), is above the key's remaining credit of "
        "$0.0500. Start anyway?");
    open_with_credit(0.05);
    const auto key_questions = server_.requests_to(test::KEY_PATH);
    ASSERT_EQ(key_questions.size(), 1u);
    EXPECT_EQ(key_questions[0].header("Authorization"), "Bearer sk-or-v1-credit");

    // "Cancel": nothing starts, nothing is asked of the service.
    harness_->messages->answer = false;
    click_create();
    EXPECT_EQ(harness_->messages->questions, QStringList{question});
    EXPECT_FALSE(window_->is_generating());
    EXPECT_EQ(status(),
              QStringLiteral("Not started: the quote is above the key's remaining credit."));
    EXPECT_EQ(image_requests(), 0u);

    // "Start anyway": the batch runs.
    harness_->messages->answer = true;
    click_create();
    EXPECT_EQ(harness_->messages->questions, (QStringList{question, question}));
    ASSERT_TRUE(window_->is_generating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->is_generating(); }, test::ANSWER_WAIT_MS));
    EXPECT_EQ(image_requests(), 3u);
    // What the batch spent is asked for again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.requests_to(test::KEY_PATH).size() == 2; },
                                test::ANSWER_WAIT_MS));
}

TEST_F(WindowCreditQuestion, NoQuestionWhenTheCreditCoversTheQuoteOrHasNoLimit) {
    const struct {
        const char* what;
        Json remaining;
    } cases[] = {
        {"no limit", nullptr},
        {"enough credit", 0.12},
        {"plenty of credit", 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        new_home();
        keep_openrouter_list(test::kept_openrouter_list({}, 1h));
        harness_->messages->answer = false;
        const std::size_t before = image_requests();
        open_with_credit(c.remaining);
        click_create();
        EXPECT_TRUE(harness_->messages->questions.isEmpty());
        ASSERT_TRUE(window_->is_generating());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !window_->is_generating(); }, test::ANSWER_WAIT_MS));
        EXPECT_EQ(image_requests() - before, 3u);
    }
}

TEST_F(WindowCreditQuestion, UnknownCreditAsksNothing) {
    write_home_file("models.json", PRICED_MODELS);
    write_settings("OpenRouter", "Priced");
    harness_->credentials->key = "sk-or-v1-credit";
    server_.set_default(test::KEY_PATH, ScriptedAnswer::text("<html>busy</html>", 503));
    test::LogCapture log;
    open_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return credit_answers_ > 0; }, test::ANSWER_WAIT_MS));
    EXPECT_FALSE(window_->is_credit_known());
    EXPECT_TRUE(log.has_line("[Credit] The key's remaining credit could not be fetched: HTTP 503."))
        << log.text();
    harness_->messages->answer = false;
    window_->prompt_input->set_prompts_text(QStringLiteral("Fox\n\nOwl\n\nBear"));
    click_create();
    EXPECT_TRUE(harness_->messages->questions.isEmpty());
    ASSERT_TRUE(window_->is_generating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->is_generating(); }, test::ANSWER_WAIT_MS));
}

}  // namespace
}  // namespace orvanta
