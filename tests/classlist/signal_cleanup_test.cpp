#include "classlist/signal_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace classlist {
namespace {

namespace fs = std::filesystem;

extern "C" void Mine(int) {}
extern "C" void EndWithSeven(int) {
    std::_Exit(7);
}

sighandler_t HandlerOf(int signal) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(SignalCleanupTest, PutsBackTheHandlersItReplacedAndLeavesIgnoredSignalsIgnored) {
    std::signal(SIGUSR1, Mine);
    std::signal(SIGHUP, SIG_IGN);
    const sighandler_t fault = HandlerOf(SIGSEGV);  // a sanitizer's, or the default
    {
        const SignalCleanup cleanup;
        EXPECT_NE(HandlerOf(SIGUSR1), Mine);
        EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        EXPECT_EQ(HandlerOf(SIGSEGV), fault) << "the program's own faults are not caught";
    }
    EXPECT_EQ(HandlerOf(SIGUSR1), Mine);
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    std::signal(SIGUSR1, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

// In a child: the listed file is removed, one no longer listed is not, and
// the child ends by the signal.
TEST(SignalCleanupTest, ASignalRemovesTheListedFilesAndEndsTheProcessAsItWould) {
    char pattern[] = "/tmp/kestavo-signal-cleanup-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::ofstream(dir / "listed") << "x";
    std::ofstream(dir / "kept") << "x";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const SignalCleanup cleanup;
        const int directory = ::open(dir.c_str(), O_PATH | O_DIRECTORY);
        { const RemovalOnSignal once(directory, "kept"); }
        const RemovalOnSignal listed(directory, "listed");
        ::raise(SIGUSR2);
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR2) << status;
    EXPECT_FALSE(fs::exists(dir / "listed"));
    EXPECT_TRUE(fs::exists(dir / "kept"));
    fs::remove_all(dir);
}

// A signal that had a handler of its own before goes on to it once the
// listed file is removed.
TEST(SignalCleanupTest, ASignalGoesOnToTheHandlerItHadBefore) {
    char pattern[] = "/tmp/kestavo-signal-cleanup-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::ofstream(dir / "listed") << "x";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGUSR1, EndWithSeven);
        const SignalCleanup cleanup;
        const int directory = ::open(dir.c_str(), O_PATH | O_DIRECTORY);
        const RemovalOnSignal listed(directory, "listed");
        ::raise(SIGUSR1);
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_FALSE(fs::exists(dir / "listed"));
    fs::remove_all(dir);
}

// Held back while a file is moved into place, delivered after: the child
// says it lived on past the signal, then ends by it.
TEST(SignalCleanupTest, HeldSignalsComeAfterwards) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        {
            const SignalsHeld held;
            ::raise(SIGTERM);
            if (::write(pipe[1], "held", 4) != 4) std::_Exit(3);
        }
        std::_Exit(0);  // not reached: SIGTERM ends it as the block ends
    }
    ::close(pipe[1]);
    char said[8] = {};
    const ssize_t got = ::read(pipe[0], said, sizeof said);
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(std::string(said, std::size_t(std::max<ssize_t>(got, 0))), "held");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
}  // namespace classlist
