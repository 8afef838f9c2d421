/*
 * Holds a child process to one deadline that covers two phases: reading its output to end of file,
 * then waiting for it to exit. Standard output, and standard error unless it has a file of its
 * own, share one pipe. The parent closes its copy of the write end before reading, because end of
 * file comes only when no writer is left. On a timeout in either phase the child is killed and
 * reaped, and the output read so far is kept.
 */
#include "tests/support/bounded_process.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& dir, int out_fd, const BoundedFiles& files) {
  // The directory changes first, so that relative names below, the program's included, resolve
  // inside it.
  if (chdir(dir.c_str()) != 0) _exit(127);
  int in_fd = open(files.input.empty() ? "/dev/null" : files.input.c_str(), O_RDONLY);
  if (in_fd < 0) _exit(127);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  if (files.errors.empty()) {
    dup2(out_fd, 2);
  } else {
    int err_fd = open(files.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err_fd < 0) _exit(127);
    dup2(err_fd, 2);
  }
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Reads the child's output until it closes the pipe or the deadline passes.
bool drain_until(int fd, Clock::time_point deadline, std::string& output) {
  char buf[8192];
  for (;;) {
    // Recomputed on each turn, so neither a signal nor a slow trickle of output extends the
    // deadline; under one millisecond left counts as none.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return false;
    if (n < 0) return true;
    ssize_t r = read(fd, buf, sizeof buf);
    if (r <= 0) return true;
    output.append(buf, static_cast<size_t>(r));
  }
}

// Waits for the child to end until the deadline passes; false on timeout.
bool wait_until(pid_t pid, Clock::time_point deadline, int& status) {
  // A child can close its output and still run, and waitpid takes no timeout, so this asks once a
  // millisecond.
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return true;
    if (Clock::now() >= deadline) return false;
    usleep(1000);
  }
}

}  // namespace

BoundedRun run_bounded(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, std::chrono::milliseconds limit, const BoundedFiles& files) {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  auto deadline = Clock::now() + limit;
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_child(program, args, dir, out_pipe[1], files);
  close(out_pipe[1]);

  BoundedRun result;
  int status = 0;
  result.timed_out = !drain_until(out_pipe[0], deadline, result.output) || !wait_until(pid, deadline, status);
  close(out_pipe[0]);
  if (result.timed_out) {
    kill(pid, SIGKILL);
    // After SIGKILL the wait may block; it is needed so that no zombie is left.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  result.status = !result.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace testsupport
