// The real orvanta-cli process against the local stand-in, for what only a whole process shows:
// standard streams that go away while a batch runs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "routed_stand_in.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Twelve prompts, so the batch keeps writing for a while after a stream is closed.
constexpr int PROMPTS = 12;

// Which standard stream goes to the pipe, and when its reading end is closed.
enum class Stream { Out, Err };
enum class Closed { AtOnce, AfterFirstLine };

// code is -1 when no process ran. For a process ended by a signal, it holds 128 plus the signal
// number.
struct Finished {
    int code = -1;
    bool signalled = false;
    std::string out;
    std::string err;
};

// These tests start the built binary as a child process, pointed at server_ through its
// environment.
class CliProcess : public testing::Test {
  protected:
    // Every request to the images path gets the same one-image answer, so all twelve prompts
    // succeed.
    CliProcess() {
        test::write_bytes(home_ / "prompts.txt", test::RoutedStandIn::prompt_file_text(PROMPTS));
        server_.set_default(
            "/api/v1/images",
            test::ScriptedAnswer::json(
                {{"data", {{{"b64_json", test::base64_encode(test::fake_png(300))}}}}}));
    }

    // Runs `generate` with one of the standard streams on a pipe whose reading end is closed
    // at once or after the first line; the other goes to a file.
    Finished run_with_closed(Stream piped, Closed when) {
        // argv[0] is also the path that posix_spawn starts.
        std::vector<std::string> words{ORVANTA_CLI_STAND_IN_APP,
                                       "generate",
                                       (home_ / "prompts.txt").string(),
                                       "--out",
                                       (home_ / "out").string(),
                                       "--model",
                                       test::ROUTED_MODEL};
        // --json only when standard output is piped, so the result that cannot be written is the
        // JSON summary. Otherwise standard output, in the file, holds the plain pack path.
        if (piped == Stream::Out) {
            words.push_back("--json");
        }
        // The pointers point into words, which must stay alive until posix_spawn has run.
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // The child gets only this environment. The key, base URL and CA file point it at server_,
        // and the session bus address names a path in the temporary home that is never created.
        std::vector<std::string> environment{
            "HOME=" + home_.path().string(),
            "PATH=/usr/bin:/bin",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home_ / "no-bus").string(),
            "LANG=C.UTF-8",
            "ORVANTA_API_KEY=sk-test-pipe",
            "ORVANTA_TEST_BASE_URL=" + server_.base_url(),
            "ORVANTA_TEST_CA_FILE=" + server_.connection().extra_ca_file,
        };
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        // The output folder exists before the child starts.
        fs::create_directories(home_ / "out");

        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        // The piped stream is descriptor 1 or 2, and the other one goes to the captured file.
        const int piped_fd = piped == Stream::Out ? 1 : 2;
        const int file_fd = piped == Stream::Out ? 2 : 1;
        const fs::path file = home_ / "captured";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input reads from /dev/null, so the child never waits for input.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The write end of the pipe becomes the chosen stream in the child.
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], piped_fd);
        posix_spawn_file_actions_addopen(&actions, file_fd, file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both original pipe descriptors are closed in the child. If the child kept a copy of the
        // read end, the pipe would stay readable after the parent closes its end, and the child's
        // writes would never fail.
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
        pid_t pid = 0;
        // The environment is passed explicitly, so nothing is inherited from the test process.
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        // The parent closes its write end right after the spawn, so only the child holds it.
        Finished finished;
        // If the spawn failed, the read end is closed and an empty Finished is returned.
        if (spawned != 0) {
            ::close(pipe_fds[0]);
            ADD_FAILURE() << "cannot start " << argv[0];
            return finished;
        }
        std::string first_line;
        // Reads one byte at a time and stops at the newline, so nothing after the first line is
        // taken from the pipe before it is closed.
        if (when == Closed::AfterFirstLine) {
            char c = 0;
            while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') {
                first_line.push_back(c);
            }
        }
        ::close(pipe_fds[0]);
        // Closing the read end first means every later write by the child hits a pipe with no
        // reader, while waitpid waits for the child to end.
        int status = 0;
        ::waitpid(pid, &status, 0);
        finished.signalled = WIFSIGNALED(status);
        // As in a shell, a signal n becomes 128 + n. The tests print finished.code - 128 when the
        // child was signalled.
        finished.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        (piped == Stream::Out ? finished.err : finished.out) = test::read_bytes(file);
        (piped == Stream::Out ? finished.out : finished.err) = first_line;
        return finished;
    }

    // The one pack folder written, and its metadata.json.
    fs::path only_pack() const {
        std::vector<fs::path> packs;
        for (const auto& project : fs::directory_iterator(home_ / "out")) {
            for (const auto& pack : fs::directory_iterator(project.path())) {
                packs.push_back(pack.path());
            }
        }
        EXPECT_EQ(packs.size(), 1u);
        return packs.empty() ? fs::path() : packs.front();
    }

    // Only .png entries count as images, so metadata.json is left out.
    static int images_in(const fs::path& pack) {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(pack)) {
            count += entry.path().extension() == ".png" ? 1 : 0;
        }
        return count;
    }

    test::TempFolder home_;
    test::StandInServer server_;
};

// Standard error is the log. Losing its reader, at once or after one line, must neither kill the
// child by a signal nor stop it saving all twelve images.
TEST_F(CliProcess, ALogReaderThatGoesAwayDoesNotEndTheBatch) {
    for (const Closed when : {Closed::AtOnce, Closed::AfterFirstLine}) {
        SCOPED_TRACE(when == Closed::AtOnce ? "closed at once" : "closed after the first line");
        // Removes the previous pass's pack so only_pack sees this run's alone.
        fs::remove_all(home_ / "out");
        const Finished finished = run_with_closed(Stream::Err, when);
        // Not signalled, so the lost reader did not end the process.
        EXPECT_FALSE(finished.signalled) << "ended by signal " << finished.code - 128;
        EXPECT_EQ(finished.code, cli::EXIT_ALL_SAVED);
        const fs::path pack = only_pack();
        // Without --json, standard output holds only the pack path and a newline.
        EXPECT_EQ(finished.out, pack.string() + "\n");
        EXPECT_EQ(images_in(pack), PROMPTS);
        EXPECT_TRUE(fs::exists(pack / "metadata.json"));
        // The first log line already names the counts, "12 images from 12 prompts".
        if (when == Closed::AfterFirstLine) {
            EXPECT_NE(finished.err.find("12 images from 12 prompts"), std::string::npos)
                << finished.err;
        }
    }
}

// When the JSON summary cannot be written, the exit code says so, while the batch itself
// completes.
TEST_F(CliProcess, AResultThatCannotBeWrittenIsANonZeroExit) {
    const Finished finished = run_with_closed(Stream::Out, Closed::AtOnce);
    EXPECT_FALSE(finished.signalled) << "ended by signal " << finished.code - 128;
    EXPECT_EQ(finished.code, cli::EXIT_RESULT_NOT_WRITTEN);
    // The message goes to standard error, which in this case is the captured file.
    EXPECT_NE(finished.err.find("Cannot write the result to standard output"), std::string::npos)
        << finished.err;
    // The batch itself went through to its end.
    const fs::path pack = only_pack();
    // All twelve images and the record are on disk, even though the summary was lost.
    EXPECT_EQ(images_in(pack), PROMPTS);
    EXPECT_TRUE(fs::exists(pack / "metadata.json"));
}

}  // namespace
}  // namespace orvanta
