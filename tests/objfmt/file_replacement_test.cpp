// The file replacement under signals and a file-size limit: whatever ends the
// run while the new contents are being written, the old file stays as it was
// and no temporary is left. Each case runs in a child process, which the
// signal ends.
#include "objfmt/file_replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using testsupport::Sandbox;

const std::string kOld = "the old contents\n";

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    rlimit no_core{};
    ::setrlimit(RLIMIT_CORE, &no_core);
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Every name in the directory, hidden ones included.
std::vector<std::string> names_in(const Sandbox& sb) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(sb.dir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Signalled : public ::testing::TestWithParam<int> {};

TEST_P(Signalled, WhileWritingLeavesTheOldFileAndNoTemporary) {
  const int sig = GetParam();
  Sandbox sb;
  sb.write("out", kOld);
  const std::string target = sb.path("out").string();
  const int status = in_child([&] {
    std::signal(sig, SIG_DFL);  // as a program starts
    objfmt::FileReplacement r;
    std::string why;
    if (!r.open(target, why)) ::_exit(2);
    std::fputs("the new contents, half written", r.stream());
    std::fflush(r.stream());
    ::raise(sig);
    ::_exit(3);  // not reached: the signal ends the process
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), sig);
  EXPECT_EQ(names_in(sb), std::vector<std::string>{"out"});
  EXPECT_EQ(testsupport::to_string(sb.read("out")), kOld);
}

INSTANTIATE_TEST_SUITE_P(Signals, Signalled,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                           SIGXCPU, SIGABRT, SIGSEGV, SIGBUS),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// A file-size limit makes the write fail (SIGXFSZ does not end the run), and
// the run can say so.
TEST(FileReplacement, AFileSizeLimitFailsTheWriteAndLeavesNoTemporary) {
  Sandbox sb;
  sb.write("out", kOld);
  const std::string target = sb.path("out").string();
  const int status = in_child([&] {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 8;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    objfmt::FileReplacement r;
    std::string why;
    if (!r.open(target, why)) ::_exit(2);
    std::fputs("far more than eight bytes of new contents", r.stream());
    const bool committed = r.commit(why);
    ::_exit(!committed && r.write_failed() && why == "write error: File too large" ? 3 : 4);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(names_in(sb), std::vector<std::string>{"out"});
  EXPECT_EQ(testsupport::to_string(sb.read("out")), kOld);
}

TEST(FileReplacement, ADirectoryIsRefused) {
  Sandbox sb;
  std::filesystem::create_directory(sb.path("dir"));
  const int status = in_child([&] {
    objfmt::FileReplacement r;
    std::string why;
    ::_exit(!r.open(sb.path("dir").string(), why) && why == "Is a directory" ? 3 : 4);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(names_in(sb), std::vector<std::string>{"dir"});
}

// Only a regular file is removed after a failed run; a link goes to its
// target, which is removed, and stays.
TEST(FileReplacement, RemovesOnlyARegularStaleOutput) {
  Sandbox sb;
  sb.write("plain.o", kOld);
  sb.write("real.o", kOld);
  ASSERT_EQ(::symlink("real.o", sb.path("link.o").c_str()), 0);
  ASSERT_EQ(::mkfifo(sb.path("fifo.o").c_str(), 0644), 0);
  std::filesystem::create_directory(sb.path("dir.o"));
  for (const char* name : {"plain.o", "link.o", "fifo.o", "dir.o"}) objfmt::remove_stale_output(sb.path(name).string());
  EXPECT_EQ(names_in(sb), (std::vector<std::string>{"dir.o", "fifo.o", "link.o"}));
  EXPECT_TRUE(std::filesystem::is_symlink(sb.path("link.o")));
}

}  // namespace
