#include "runner/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace zlrun {

namespace {

// The terminal's modes while keys are taken raw, for the signal handler: an
// interrupt (Ctrl-C) or a kill leaves the terminal as it found it.
termios g_saved_modes;
int g_terminal_fd = -1;

extern "C" void restore_and_die(int sig) {
  if (g_terminal_fd >= 0) tcsetattr(g_terminal_fd, TCSADRAIN, &g_saved_modes);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

Console::Console(int input_fd, std::FILE* output) : fd_(input_fd), output_(output) {
  if (isatty(fd_)) raw_terminal();
}

Console::~Console() {
  flush();
  if (terminal_) {
    termios modes;
    std::memcpy(&modes, saved_modes_.data(), sizeof modes);
    tcsetattr(fd_, TCSADRAIN, &modes);
    g_terminal_fd = -1;
  }
}

// Keys come one by one and are not echoed by the terminal: the program
// echoes what it wants. Ctrl-C still interrupts.
void Console::raw_terminal() {
  termios modes;
  if (tcgetattr(fd_, &modes) != 0) return;
  saved_modes_.assign(reinterpret_cast<const char*>(&modes), sizeof modes);
  const termios saved = modes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  g_saved_modes = saved;
  g_terminal_fd = fd_;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, restore_and_die);
  if (tcsetattr(fd_, TCSADRAIN, &modes) == 0) terminal_ = true;
}

// One byte from the input, or nothing when none waits (and `wait` is false)
// or the input has ended.
std::optional<uint8_t> Console::fetch(bool wait) {
  if (pending_) return pending_;
  if (ended_) return std::nullopt;
  if (!wait) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return std::nullopt;
  }
  uint8_t c = 0;
  ssize_t n;
  do {
    n = ::read(fd_, &c, 1);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    ended_ = true;
    return std::nullopt;
  }
  if (c == '\n') c = '\r';
  pending_ = c;
  return pending_;
}

uint8_t Console::read() {
  flush();
  auto c = fetch(true);
  pending_.reset();
  if (!c || *c == 0x1A) ended_ = true;  // a Ctrl-Z read ends the input
  return c ? *c : 0x1A;
}

bool Console::ready() {
  flush();
  return fetch(false).has_value();
}

void Console::write(uint8_t c) {
  if (std::fputc(c, output_) == EOF && !write_failure_) write_failure_ = std::strerror(errno);
}

bool Console::flush() {
  if (std::fflush(output_) != 0 && !write_failure_) write_failure_ = std::strerror(errno);
  return !write_failure_;
}

}  // namespace zlrun
