// The real orvanta-cli process, for what needs no network: usage errors, help, the model list,
// input errors and a missing key.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/exit_codes.h"
#include "core/version.h"
#include "support/temp_folder.h"

extern char** environ;

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// code stays -1 when the process could not be started.
struct ProcessResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Each test gets its own temporary home with three prompt files: one with two prompts, one with
// only whitespace, and one whose line holds a lone 0xE9 byte that is not valid UTF-8.
class CliExecutable : public testing::Test {
  protected:
    CliExecutable() {
        fs::create_directories(home_ / "data");
        test::write_bytes(home_ / "data" / "prompts.txt", "A red fox\n\nA city at night\n");
        test::write_bytes(home_ / "data" / "empty.txt", " \n\n\t\n");
        test::write_bytes(home_ / "data" / "latin1.txt", "caf\xe9 au lait\n");
    }

    // Runs the program with a home of its own, no key in the environment and no reachable
    // credential store, standard input from `input`.
    ProcessResult run(const std::vector<std::string>& args, const std::string& input = {},
                      const std::string& program = ORVANTA_CLI_EXECUTABLE) {
        // The three streams go through files in the home. They are rewritten or truncated on each
        // call, so a result never holds an earlier run's bytes.
        const fs::path in_file = home_ / "stdin";
        const fs::path out_file = home_ / "stdout";
        const fs::path err_file = home_ / "stderr";
        test::write_bytes(in_file, input);

        // argv points into words and envp into environment, so both vectors must live until
        // posix_spawn has returned.
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // Only these four variables reach the child, and the session bus address names a socket
        // that is never created.
        std::vector<std::string> environment{
            "HOME=" + home_.path().string(),
            "PATH=/usr/bin:/bin",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home_ / "no-bus").string(),
            "LANG=C.UTF-8",
        };
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in_file.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        // argv[0] is used as a path, since posix_spawn does not search PATH.
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ProcessResult result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal is reported shell-style as 128 plus the signal number, so
        // SIGINT gives 130.
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = test::read_bytes(out_file);
        result.err = test::read_bytes(err_file);
        return result;
    }

    // Builds a path under data/ even for names with no file; data("") names the data folder
    // itself.
    std::string data(const std::string& name) const { return (home_ / "data" / name).string(); }

    test::TempFolder home_;
};

TEST_F(CliExecutable, BadUsageEndsWithItsMessageAndCode) {
    const std::string prompts = data("prompts.txt");
    const struct {
        std::vector<std::string> args;
        const char* message;
        int code;
    } cases[] = {
        {{}, "A subcommand is required", cli::EXIT_USAGE},
        {{"frobnicate"}, "Unknown command \"frobnicate\"", cli::EXIT_USAGE},
        {{"key", "show"}, "Unknown key command \"show\"", cli::EXIT_USAGE},
        {{"generate"}, "PROMPTS is required", cli::EXIT_USAGE},
        {{"generate", prompts, "--bogus"}, "--bogus", cli::EXIT_USAGE},
        {{"generate", prompts, "--service", "Paintbox"},
         "Unknown service \"Paintbox\"",
         cli::EXIT_USAGE},
        {{"generate", prompts, "--model", "FLUX Ultra"},
         "Unknown model \"FLUX Ultra\" for OpenRouter",
         cli::EXIT_USAGE},
        {{"generate", prompts, "--service", "OpenAI", "--model", "SDXL"},
         "Unknown model \"SDXL\" for OpenAI",
         cli::EXIT_USAGE},
        {{"generate", prompts, "--style", "Sketch"}, "Unknown style \"Sketch\"", cli::EXIT_USAGE},
        {{"generate", prompts, "--aspect", "4:3"}, "Unknown image size \"4:3\"", cli::EXIT_USAGE},
        {{"generate", prompts, "--variations", "3"},
         "Variations must be one of 1, 2, 4, 8",
         cli::EXIT_USAGE},
        {{"generate", prompts, "--variations", "two"}, "--variations", cli::EXIT_USAGE},
        {{"generate", prompts, "--jobs", "0"}, "--jobs must be between 1 and 16", cli::EXIT_USAGE},
        {{"generate", prompts, "--jobs", "17"}, "--jobs must be between 1 and 16", cli::EXIT_USAGE},
        {{"generate", prompts, "--api-key", "sk-typed-in-clear"},
         "never taken from the command",
         cli::EXIT_USAGE},
        {{"generate", prompts, "--api-key=sk-typed-in-clear"},
         "never taken from the command",
         cli::EXIT_USAGE},
        {{"key"}, "A subcommand is required", cli::EXIT_USAGE},
        // Usage is checked before the prompt file is read.
        {{"generate", data("missing.txt"), "--aspect", "2:1"},
         "Unknown image size",
         cli::EXIT_USAGE},
        {{"generate", data("missing.txt")}, "No such file or directory", cli::EXIT_NO_INPUT},
        {{"generate", data("")}, "Cannot read the prompt file", cli::EXIT_NO_INPUT},
        {{"generate", data("empty.txt")}, "holds no prompt", cli::EXIT_NO_INPUT},
        {{"generate", data("latin1.txt")}, "not UTF-8", cli::EXIT_NO_INPUT},
        {{"generate", "-"}, "Standard input holds no prompt", cli::EXIT_NO_INPUT},
    };
    // shown is the argument list, printed with each failure message.
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& arg : c.args) {
            shown += arg + " ";
        }
        // Every usage or input error must leave standard output empty, and a key typed on the
        // command line must never appear on standard error.
        const ProcessResult result = run(c.args);
        EXPECT_EQ(result.code, c.code) << shown << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << "\n" << result.err;
        EXPECT_TRUE(result.out.empty()) << shown << "\n" << result.out;
        EXPECT_EQ(result.err.find("sk-typed-in-clear"), std::string::npos) << shown;
    }
}

TEST_F(CliExecutable, EverySubcommandHasHelpWithTheExitCodes) {
    const std::vector<std::vector<std::string>> cases{
        {"--help"},        {"generate", "--help"},   {"models", "--help"},
        {"key", "--help"}, {"key", "set", "--help"},
    };
    for (const auto& args : cases) {
        const ProcessResult result = run(args);
        EXPECT_EQ(result.code, 0) << args.front();
        EXPECT_NE(result.out.find("Usage: orvanta-cli"), std::string::npos) << result.out;
        // Only the top-level, generate and models help must list the interrupted code 130.
        if (args.size() == 1 || args[0] == "generate" || args[0] == "models") {
            EXPECT_NE(result.out.find("130  interrupted"), std::string::npos) << result.out;
        }
    }
    const ProcessResult generate_help = run({"generate", "--help"});
    for (const char* option :
         {"--service", "--model", "--style", "--aspect", "--variations", "--project", "--out",
          "--jobs", "--json", "--quiet", "--api-key-file", "ORVANTA_API_KEY"}) {
        EXPECT_NE(generate_help.out.find(option), std::string::npos) << option;
    }
}

// Checks sample lines of the catalogue with their exact indentation: services and their models,
// styles, image sizes and variation counts, with defaults marked.
TEST_F(CliExecutable, ModelsListsTheCatalogue) {
    const ProcessResult result = run({"models"});

    EXPECT_EQ(result.code, 0) << result.err;
    for (const char* line :
         {"  OpenRouter (default)\n", "    FLUX Dev  black-forest-labs/flux.2-pro\n", "  OpenAI\n",
          "    GPT Image 2.6 Flare  gpt-image-2.6-flare\n", "    GPT-Image-1  gpt-image-1\n",
          "  None (default)\n", "  Oil Painting\n", "  16:9 (default)\n", "  9:16\n", "  8\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    }
}

TEST_F(CliExecutable, NoKeyAnywhereEndsWithCodeTwoAndWritesNothing) {
    const fs::path out = home_ / "packs";

    const ProcessResult result = run({"generate", data("prompts.txt"), "--out", out.string()});

    // Without a key, the run stops before writing anything: neither the output folder nor the
    // settings file is created.
    EXPECT_EQ(result.code, cli::EXIT_NOTHING_SAVED) << result.err;
    EXPECT_NE(result.err.find("No API key"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(home_ / ".orvanta" / "settings.json"));
}

// Whether the process runs its interrupt thread: from then on SIGINT reaches the program's own
// handling instead of ending it outright.
bool has_second_thread(pid_t pid) {
    // An unreadable status file, as for a process that has already exited, gives false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            // substr(8) skips "Threads:", and stoi then skips the whitespace before the count.
            return std::stoi(line.substr(8)) >= 2;
        }
    }
    return false;
}

// A Ctrl+C while the program waits for input (here `key set` on an open, silent pipe) ends it
// at once with 130, and nothing is stored.
TEST_F(CliExecutable, InterruptWhileWaitingForInputEndsWith130) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const fs::path err_file = home_ / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from the pipe's read end, and its copy of the write end is closed. Only the
    // test holds the write end, so the child's input never ends while the test keeps it open.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string program = ORVANTA_CLI_EXECUTABLE;
    std::string key = "key";
    std::string set = "set";
    char* argv[] = {program.data(), key.data(), set.data(), nullptr};
    std::string home = "HOME=" + home_.path().string();
    std::string bus = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home_ / "no-bus").string();
    char* envp[] = {home.data(), bus.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The test keeps only the write end and writes nothing, so the child keeps waiting for input.
    close(input[0]);
    // Waiting for the second thread ensures that SIGINT reaches the program's own handling rather
    // than ending the process by the signal.
    while (!has_second_thread(pid)) {
        std::this_thread::yield();
    }

    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The write end is closed only after the child has ended, so the child never saw end of input.
    close(input[1]);

    // A child ended outright by the signal would show as signalled; the test needs a normal exit
    // with the interrupted code.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), cli::EXIT_INTERRUPTED);
    // Nothing may be reported as saved.
    EXPECT_EQ(test::read_bytes(err_file).find("saved"), std::string::npos);
}

TEST_F(CliExecutable, BothProgramsTellTheirVersionAndHelpWithoutADisplay) {
    // The version line goes to standard output alone, and standard error stays empty.
    const ProcessResult cli = run({"--version"});
    EXPECT_EQ(cli.code, 0);
    EXPECT_EQ(cli.out, std::string("orvanta-cli ") + ORVANTA_VERSION + "\n");
    EXPECT_EQ(cli.err, "");
#ifdef ORVANTA_WINDOW_EXECUTABLE
    // No DISPLAY and no Wayland socket in the environment: a window could not open.
    const ProcessResult window = run({"--version"}, {}, ORVANTA_WINDOW_EXECUTABLE);
    // Only the version and help flags are run, so the window program must answer them without
    // opening a window.
    EXPECT_EQ(window.code, 0) << window.err;
    EXPECT_EQ(window.out, std::string("Orvanta ") + ORVANTA_VERSION + "\n");
    for (const char* flag : {"--help", "-h"}) {
        const ProcessResult help = run({flag}, {}, ORVANTA_WINDOW_EXECUTABLE);
        EXPECT_EQ(help.code, 0) << help.err;
        EXPECT_NE(help.out.find("Usage: orvanta [--help] [--version]"), std::string::npos);
        EXPECT_NE(help.out.find("--version"), std::string::npos);
    }
#endif
}

}  // namespace
}  // namespace orvanta
