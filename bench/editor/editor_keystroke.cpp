// Typing into the prompt editor holding 10,000 prompts (about 1 MB) or more: the time from a key
// press to the updated prompt counter, which is kept paragraph by paragraph as the text
// changes, beside the same keystrokes into a bare QPlainTextEdit and a bare QTextEdit without
// any handler, and into the editor of the whole window, where the controller reacts to every
// change as well. Each keystroke is measured once its key events have been handled (the
// counter is set by then), once the window has also been repainted, and as processor time,
// which other programs on the machine do not inflate. Loading the whole text, where the count
// measures every paragraph, is timed beside the bare QPlainTextEdit's setPlainText.
//
//   QT_QPA_PLATFORM=offscreen ./bench_editor_keystroke [keystrokes [prompts
//                                                       [section|plain|window|rich]]]
//
// Prompts default to 10,000 (about 100 bytes each). The third argument types into one editor
// only (for a profiler); the summary needs all.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/prompts/prompt_parser.h"
#include "core/providers/adapters/dispatch.h"
#include "core/settings/memory_credential_store.h"
#include "ui/components/prompt_input.h"
#include "ui/components/prompt_text_box.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEFAULT_PROMPT_COUNT = 10000;
constexpr int WARM_UP_KEYSTROKES = 20;
constexpr int WINDOW_WIDTH = 480;
constexpr int WINDOW_HEIGHT = 900;

// `prompt_count` prompts of about 100 bytes, some over two lines, separated by blank lines that
// sometimes hold spaces and tabs.
QString make_prompt_text(int prompt_count) {
    std::mt19937 random(42);
    static const char* const WORDS[] = {"red",  "fox",    "snow",   "city", "night",  "neon",
                                        "rain", "forest", "castle", "sky",  "ocean",  "glow",
                                        "café", "détail", "misty",  "dawn", "golden", "street"};
    std::string text;
    for (int index = 1; index <= prompt_count; ++index) {
        std::string prompt = "Prompt " + std::to_string(index) + ":";
        while (prompt.size() < 95) {
            prompt += ' ';
            prompt += WORDS[random() % std::size(WORDS)];
            if (random() % 40 == 0) {
                prompt += '\n';
            }
        }
        text += prompt;
        if (index < prompt_count) {
            text += random() % 4 == 0 ? "\n \t \n" : "\n\n";
        }
    }
    return QString::fromStdString(text);
}

struct Timings {
    std::vector<double> handled_ms;
    std::vector<double> painted_ms;
    // Processor time of the same span: what the keystroke costs without other programs
    // competing for the machine.
    std::vector<double> cpu_ms;
};

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// Shows `window` with `editor` focused and the cursor in the middle of the text, then types
// `keystrokes` letters.
template <typename Editor>
Timings type_into(QWidget& window, Editor* editor, int keystrokes,
                  QSize size = QSize(WINDOW_WIDTH, WINDOW_HEIGHT)) {
    window.resize(size);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "window did not become active\n");
        std::exit(1);
    }
    editor->setFocus();
    QTest::qWait(50);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(cursor);
    QCoreApplication::processEvents();

    Timings timings;
    for (int i = 0; i < WARM_UP_KEYSTROKES + keystrokes; ++i) {
        const auto key = static_cast<Qt::Key>(Qt::Key_A + i % 26);
        const QString letter(QChar(u'a' + i % 26));
        const std::clock_t cpu_start = std::clock();
        const auto start = Clock::now();
        // What the window system's key path delivers to the focus widget for one keystroke.
        QKeyEvent shortcut_override(QEvent::ShortcutOverride, key, Qt::NoModifier, letter);
        QApplication::sendEvent(editor, &shortcut_override);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, letter);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, letter);
        QApplication::sendEvent(editor, &release);
        const auto handled = Clock::now();
        // Runs the repaint the edit asked for.
        QCoreApplication::processEvents();
        const auto painted = Clock::now();
        const std::clock_t cpu_end = std::clock();
        if (i >= WARM_UP_KEYSTROKES) {
            timings.handled_ms.push_back(ms_between(start, handled));
            timings.painted_ms.push_back(ms_between(start, painted));
            timings.cpu_ms.push_back(1000.0 * static_cast<double>(cpu_end - cpu_start) /
                                     CLOCKS_PER_SEC);
        }
    }
    window.hide();
    return timings;
}

void print_row(const char* name, const Timings& t) {
    std::printf("%-24s %8.3f (%7.3f)   %8.3f (%7.3f)   %8.3f (%7.3f)\n", name,
                percentile(t.handled_ms, 0.5), percentile(t.handled_ms, 0.9),
                percentile(t.painted_ms, 0.5), percentile(t.painted_ms, 0.9),
                percentile(t.cpu_ms, 0.5), percentile(t.cpu_ms, 0.9));
}

template <typename F>
double median_ms(int runs, F&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(ms_between(start, Clock::now()));
    }
    return percentile(times, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int keystrokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
    const int prompt_count = argc > 2 ? std::max(1, std::atoi(argv[2])) : DEFAULT_PROMPT_COUNT;
    const std::string only = argc > 3 ? argv[3] : "";
    const auto runs = [&only](const char* name) { return only.empty() || only == name; };
    orvanta::ui::install_font_substitutes();
    QApplication app(argc, argv);
    orvanta::ui::apply_dark_appearance(app);

    const QString text = make_prompt_text(prompt_count);
    const QByteArray utf8 = text.toUtf8();
    std::printf(
        "%d prompts, %lld bytes; %d keystrokes in the middle of the text (after %d "
        "warm-up keystrokes)\n\n",
        prompt_count, static_cast<long long>(utf8.size()), keystrokes, WARM_UP_KEYSTROKES);
    std::printf("per keystroke, ms: median (90th percentile)\n");
    std::printf("%-24s %19s   %19s   %19s\n", "", "key handled", "handled + painted",
                "CPU, handled+painted");

    QWidget section_window;
    auto* section_layout = new QVBoxLayout(&section_window);
    int notifications = 0;
    int last_count = -1;
    auto* section = new orvanta::ui::PromptInputSection(&section_window, [&](int count) {
        ++notifications;
        last_count = count;
    });
    section_layout->addWidget(section);
    // Somewhere for the focus to go when it leaves the editor.
    auto* elsewhere = new QLineEdit(&section_window);
    section_layout->addWidget(elsewhere);
    Timings section_times;
    double section_load_ms = 0;
    if (runs("section")) {
        const auto load_start = Clock::now();
        section->set_prompts_text(text);
        section_load_ms = ms_between(load_start, Clock::now());
        notifications = 0;
        section_times = type_into(section_window, section->textbox, keystrokes);
        print_row("PromptInputSection", section_times);
    }

    Timings plain_times;
    double plain_load_ms = 0;
    if (runs("plain")) {
        QWidget plain_window;
        auto* plain_layout = new QVBoxLayout(&plain_window);
        auto* plain = new QPlainTextEdit(&plain_window);
        plain->setFont(section->textbox->font());
        const auto load_start = Clock::now();
        plain->setPlainText(text);
        plain_load_ms = ms_between(load_start, Clock::now());
        plain_layout->addWidget(plain);
        plain_times = type_into(plain_window, plain, keystrokes);
        print_row("bare QPlainTextEdit", plain_times);
    }

    Timings window_times;
    if (runs("window")) {
        // The whole window: the controller's reaction to every change comes on top.
        QTemporaryDir home;
        orvanta::ui::WindowServices services;
        services.home_dir = home.path().toStdString();
        services.credentials = std::make_shared<orvanta::MemoryCredentialStore>();
        services.providers = std::shared_ptr<const orvanta::ProviderRegistry>(
            &orvanta::PROVIDER_MODULES, [](const orvanta::ProviderRegistry*) {});
        services.pause = [](int) {};
        // The model-list and credit questions go to a local port nothing listens on: refused at
        // once, nothing leaves the machine.
        services.service_connection = [](const std::string&) {
            orvanta::ConnectionSettings refused;
            refused.base_url = "https://127.0.0.1:1";
            return refused;
        };
        auto window = std::make_unique<orvanta::ui::MainWindow>(std::move(services));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->prompt_input->set_prompts_text(text);
        window_times = type_into(*window, window->prompt_input->textbox, keystrokes,
                                 QSize(orvanta::theme::MIN_WIDTH, orvanta::theme::MIN_HEIGHT));
        print_row("whole MainWindow", window_times);
    }

    if (runs("rich")) {
        QWidget rich_window;
        auto* rich_layout = new QVBoxLayout(&rich_window);
        auto* rich = new QTextEdit(&rich_window);
        rich->setAcceptRichText(false);
        rich->setFont(section->textbox->font());
        rich->setPlainText(text);
        rich_layout->addWidget(rich);
        print_row("bare QTextEdit", type_into(rich_window, rich, keystrokes));
    }
    if (!only.empty()) {
        return 0;
    }

    std::printf(
        "\nratio PromptInputSection / bare QPlainTextEdit (medians): %.1f handled, "
        "%.1f painted, %.1f CPU\n",
        percentile(section_times.handled_ms, 0.5) / percentile(plain_times.handled_ms, 0.5),
        percentile(section_times.painted_ms, 0.5) / percentile(plain_times.painted_ms, 0.5),
        percentile(section_times.cpu_ms, 0.5) / percentile(plain_times.cpu_ms, 0.5));
    std::printf("counter notifications: %d, last count %d, counter \"%s\"\n", notifications,
                last_count, qPrintable(section->counter_label->text()));

    // What a read of the whole list costs, which no keystroke pays any more.
    std::string_view content;
    const double read_ms = median_ms(50, [&] { content = section->textbox->content_utf8(); });
    std::size_t parsed = 0;
    const double parse_ms = median_ms(50, [&] { parsed = orvanta::parse_prompts(content).size(); });
    std::printf(
        "reading every prompt (at \"Create\", never per key): whole text as UTF-8 %.3f ms, "
        "parse_prompts %.3f ms (%zu prompts)\n",
        read_ms, parse_ms, parsed);
    std::printf("loading the text: PromptInputSection %.1f ms, bare QPlainTextEdit %.1f ms\n",
                section_load_ms, plain_load_ms);

    // Leaving and entering the editor restyles its border; the count is known already.
    section_window.show();
    if (!QTest::qWaitForWindowActive(&section_window)) {
        return 1;
    }
    std::vector<double> leave_ms;
    std::vector<double> enter_ms;
    for (int i = 0; i < 20; ++i) {
        auto start = Clock::now();
        elsewhere->setFocus();
        QCoreApplication::processEvents();
        leave_ms.push_back(ms_between(start, Clock::now()));
        start = Clock::now();
        section->textbox->setFocus();
        QCoreApplication::processEvents();
        enter_ms.push_back(ms_between(start, Clock::now()));
    }
    std::printf("focus leaving the editor %.3f ms, entering it %.3f ms (medians, painted)\n",
                percentile(leave_ms, 0.5), percentile(enter_ms, 0.5));
    return 0;
}
