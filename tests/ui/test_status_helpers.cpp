/*
 * Checks status_dot_color, which sorts a status message into one of four theme dot colours: ready,
 * active, waiting and info. Each row pairs a message with the colour it must get, and a single
 * test slot compares the two. The rows cover the application's own texts first, then failure
 * texts, then rows that show precedence between keywords and exact-match limits, and last how
 * letter case is handled across Unicode. Only a core application is started, since no widget is
 * built.
 */
#include <QTest>

#include "ui/status_helpers.h"
#include "ui/theme.h"

using orvanta::ui::status_dot_color;
namespace theme = orvanta::theme;

class StatusHelpersTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void dot_color_data();
    void dot_color();
};

// Each row holds a message and its expected colour, both as QString, so a failure prints the texts
// side by side.
void StatusHelpersTest::dot_color_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // The theme colours are converted with fromLatin1, the same conversion applied to the
    // function's result in dot_color.
    const QString ready = QString::fromLatin1(theme::STATUS_DOT_READY);
    const QString active = QString::fromLatin1(theme::STATUS_DOT_ACTIVE);
    const QString waiting = QString::fromLatin1(theme::STATUS_DOT_WAITING);
    const QString info = QString::fromLatin1(theme::STATUS_DOT_INFO);
    // Shorthand for one named row.
    auto row = [](const char* name, const QString& message, const QString& color) {
        QTest::newRow(name) << message << color;
    };

    // The application's own status texts.
    row("ready", "Ready", ready);
    row("ready to generate", "Ready to generate", active);
    row("one prompt", "1 prompt detected", info);
    row("many prompts", "12 prompts detected", info);
    row("waiting for key", "Waiting for API key", waiting);
    row("output folder selected", "Output folder selected", info);
    row("key saved", "API key saved successfully", active);
    row("please paste", "Please paste at least one prompt", waiting);
    row("missing key", "Missing API key. Please save your API key first.", waiting);
    row("select folder", "Please select an output folder", info);
    row("preparing", "Preparing...", info);
    row("connecting", "Connecting to provider...", info);
    row("generating", "Generating images...", info);
    row("downloading", "Downloading...", info);
    row("saving", "Saving files...", info);
    // Unlike the other progress texts ending in "...", a retry notice gets the neutral ready
    // colour, not info.
    row("retrying", "Retrying image 2/4 in 2s (attempt 2/4)...", ready);
    row("completed.", "Completed.", active);
    row("pack created", "Image Pack created successfully!", active);
    row("no images", "No images were generated.", ready);
    row("no images saved", "Generation finished with no images saved.", ready);
    row("invalid key", QString::fromUtf8("❌ Invalid API Key"), waiting);
    // A message starting with "Unknown error" is a waiting state.
    row("unknown error", "Unknown error. connection reset", waiting);
    row("not available", "OpenAI is not available.", ready);
    row("no prompts found", "No prompts found.", info);
    row("fetching a list", "Fetching the OpenRouter model list...", info);
    row("list listed", "OpenRouter lists 42 image models.", ready);
    row("list not fetched", "The OpenRouter model list could not be fetched: HTTP 500.", waiting);
    row("list refused", "The OpenAI model list was refused (HTTP 401): check the API key.",
        waiting);
    row("list not usable",
        "The OpenRouter model list was not usable: the answer is not a JSON "
        "object.",
        waiting);
    row("list needs a key", "The OpenAI model list needs an API key.", waiting);
    row("model not offered",
        "Recraft V3 is no longer offered by OpenRouter. Choose another model, or refresh the "
        "list.",
        waiting);
    row("not started", "Not started: the quote is above the key's remaining credit.", waiting);

    // Failure texts are judged on everything they carry.
    row("prompt failure, plain error",
        "Prompt 1 failed after retries: Request timed out. Please check your network and try "
        "again.",
        info);
    row("prompt failure with error word", "Prompt 3 failed after retries: Server error 500",
        waiting);
    row("summary carrying invalid",
        QString::fromUtf8("2 images failed. Prompt 1 (variation 2): "
                          "Invalid size — \"A fox\""),
        waiting);
    // A completion that reports failed images is waiting, not active.
    row("completed with failures", "Completed with 2 failed images", waiting);
    row("authentication failed", "Authentication failed for this key", waiting);

    // Order and exact-match subtleties.
    row("completed, capitalised", "Completed", active);
    row("completed, leading space", " completed", ready);
    row("completed., padded", "  Completed.  ", active);
    row("check mark", QString::fromUtf8("✅ done"), active);
    // With both kinds of word present, the cross or "Error" wins over "successfully".
    row("cross beats success", QString::fromUtf8("❌ saved successfully"), waiting);
    row("error beats success", "Error saved successfully", waiting);
    // "generated" does not count as "generating", so the message stays ready.
    row("generated is not generating", "3 images generated", ready);
    // Matching ignores case and finds "prompt" inside "PROMPTS", giving info.
    row("prompts contains prompt", "PROMPTS detected", info);
    // An empty message falls back to ready.
    row("empty", "", ready);
    // Lower-casing is Unicode-aware but folds nothing else: no accents stripped, no
    // look-alike letters or full-width forms taken for ASCII words.
    row("upper case words", "WAITING FOR API KEY", waiting);
    // Upper-case messages are lowered before matching, including text with non-ASCII letters.
    row("upper case with non-ascii", QString::fromUtf8("ÜBERPRÜFUNG: ERROR"), waiting);
    // "É" is lowered to "é" but not to "e", so no "error" word is found.
    row("accented capital", QString::fromUtf8("ÉRROR IN FILE"), ready);
    row("cyrillic capital ie", QString::fromUtf8("\u0415rror"), ready);
    row("fullwidth letters", QString::fromUtf8("ＥＲＲＯＲ"), ready);
    row("upper case ready", "READY TO GENERATE", active);
}

// The function's result goes through fromLatin1, so the comparison is between two QStrings.
void StatusHelpersTest::dot_color() {
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromLatin1(status_dot_color(message)), expected);
}

// Only a QCoreApplication is created, which is enough for this function and the test framework.
QTEST_GUILESS_MAIN(StatusHelpersTest)
#include "test_status_helpers.moc"
