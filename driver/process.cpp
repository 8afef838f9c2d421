/*
 * Runs one program and turns the way it ended into true or a reason. The child redirects its
 * output if asked, then execs; a pipe carries errno back when either step fails. The parent reads
 * that pipe before it waits, which tells a program that never started from one that ran and
 * failed. Quoting serves only the printed form of a command.
 */
#include "driver/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zlcc {

namespace {

bool needs_quotes(const std::string& w) {
  // Unquoted, an empty word would vanish from the printed line.
  if (w.empty()) return true;
  for (char c : w) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::strchr("-_./=+,:@%", c) != nullptr;
    if (!plain) return true;
  }
  return false;
}

std::string quoted(const std::string& w) {
  if (!needs_quotes(w)) return w;
  std::string q = "'";
  for (char c : w) {
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

}  // namespace

std::string command_line_text(const Command& c) {
  std::string text = quoted(c.program);
  for (const std::string& a : c.args) text += " " + quoted(a);
  return text;
}

bool run_command(const Command& c, std::string& why) {
  // The pointers refer to the strings in c, which must stay unchanged until the exec.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(c.program.c_str()));
  for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child tells a failed exec through this pipe (closed on a good exec).
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    why = std::string("cannot run: ") + std::strerror(errno);
    return false;
  }
  // Text still buffered here would otherwise appear after the program's own output.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    why = std::string("cannot run: ") + std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    close(report[0]);
    if (!c.output_file.empty()) {
      // The copy made by dup2 does not inherit O_CLOEXEC, so descriptor 1 survives the exec while
      // fd is closed.
      const int fd = open(c.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || dup2(fd, 1) < 0) {
        const int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        // Unlike exit, _exit does not run the driver's exit handlers in the child.
        _exit(127);
      }
    }
    execv(c.program.c_str(), argv.data());
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  // While the parent held this end open, the read below would never see end of file after a good
  // exec.
  close(report[1]);
  int exec_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      why = std::string("cannot wait: ") + std::strerror(errno);
      return false;
    }
  }
  // Tested before the status, or a failed exec would be reported as exit status 127.
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    why = std::string("cannot run: ") + std::strerror(exec_error);
    return false;
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return true;
    why = "exit status " + std::to_string(WEXITSTATUS(status));
    return false;
  }
  if (WIFSIGNALED(status)) {
    why = "killed by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  why = "ended abnormally";
  return false;
}

}  // namespace zlcc
