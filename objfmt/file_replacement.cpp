#include "objfmt/file_replacement.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace objfmt {

namespace {

// ---- the temporaries a signal must not leave behind ----

// A fixed table, so that the handler touches nothing but these bytes and
// unlink(). A run has at most a few outputs open at once.
constexpr int kSlots = 8;
struct Slot {
  volatile std::sig_atomic_t used;
  char path[PATH_MAX];
};
Slot slots[kSlots];

// Every signal whose default action ends the process and that a handler may
// catch.
const int kFatalSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                             SIGVTALRM, SIGPROF, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP};

extern "C" void remove_temporaries(int sig) {
  for (Slot& s : slots)
    if (s.used) ::unlink(s.path);
  // The default action, once this handler returns (the signal is blocked
  // while it runs).
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Installed once, and only over the default action: a signal the caller
// ignores (nohup) or handles itself stays so.
void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kFatalSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = remove_temporaries;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
  }
  struct sigaction old {};
  if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
}

// Signals held back while a temporary comes into being or goes away, so that
// the table and the directory always agree.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

int take_slot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slots[i].used = 1;
    return i;
  }
  return -1;
}

void free_slot(int& slot) {
  if (slot >= 0) slots[slot].used = 0;
  slot = -1;
}

// ---- names ----

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_component(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_process_file(const std::string& path) { return path.rfind("/proc/", 0) == 0 || path.rfind("/dev/fd/", 0) == 0; }

std::string errno_text(int e) { return std::strerror(e); }

mode_t creation_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// As root, a file replaced stays its owner's; anyone else cannot give a file
// away, and the new file is ours, as any new file would be.
void keep_owner(int fd, uid_t uid, gid_t gid) {
  if (uid == ::geteuid() && gid == ::getegid()) return;
  [[maybe_unused]] const int kept = ::fchown(fd, uid, gid);
}

}  // namespace

bool resolve_links(const std::string& path, std::string& target, std::string& why) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    // The links of /proc name open files, not paths to follow.
    if (is_process_file(target)) return true;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) {
      why = n < 0 ? errno_text(errno) : "symbolic link changed while read";
      return false;
    }
    const std::string link(buf.data(), static_cast<size_t>(n));
    target = !link.empty() && link[0] == '/' ? link : directory_of(target) + "/" + link;
  }
  why = errno_text(ELOOP);
  return false;
}

bool FileReplacement::open(const std::string& path, std::string& why) {
  discard();
  write_failed_ = false;
  if (!resolve_links(path, target_, why)) return false;
  struct stat st {};
  had_old_ = ::stat(target_.c_str(), &st) == 0;
  if (had_old_) {
    if (S_ISDIR(st.st_mode)) {
      why = errno_text(EISDIR);
      return false;
    }
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
      why = errno_text(errno);
      return false;
    }
    in_place_ = !S_ISREG(st.st_mode) || is_process_file(target_);
    old_mode_ = st.st_mode & 0777;
    old_uid_ = st.st_uid;
    old_gid_ = st.st_gid;
  } else if (errno != ENOENT) {
    why = errno_text(errno);
    return false;
  }
  install_handlers();
  return open_staging(why);
}

bool FileReplacement::open_staging(std::string& why) {
  if (in_place_) return open_in_place(why);
  std::string name = directory_of(target_) + "/." + last_component(target_) + ".XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  SignalsHeld held;
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) {
    why = "cannot create a new file beside it: " + errno_text(errno);
    return false;
  }
  temp_ = buf.data();
  slot_ = take_slot(temp_);
  stream_ = slot_ < 0 ? nullptr : ::fdopen(fd, "w+b");
  if (!stream_) {
    why = slot_ < 0 ? "too many files open for replacement" : errno_text(errno);
    ::close(fd);
    ::unlink(temp_.c_str());
    free_slot(slot_);
    temp_.clear();
    return false;
  }
  return true;
}

// A device or FIFO is written as it stands. A FIFO is opened for writing
// only (the open waits for a reader, as any writer's would); anything else
// for reading too, where it allows that, for a writer that reads back.
bool FileReplacement::open_in_place(std::string& why) {
  struct stat st {};
  const bool fifo = ::stat(target_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  int fd = fifo ? -1 : ::open(target_.c_str(), O_RDWR | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (fd < 0) fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = errno_text(errno);
    return false;
  }
  stream_ = ::fdopen(fd, readable ? "r+b" : "wb");
  if (!stream_) {
    why = errno_text(errno);
    ::close(fd);
  }
  return stream_ != nullptr;
}

bool FileReplacement::commit(std::string& why) {
  if (!stream_) {
    why = "nothing to write";
    return false;
  }
  errno = 0;
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  if (!ok) why = "write error: " + errno_text(errno ? errno : EIO);
  write_failed_ = !ok;
  if (ok && !in_place_) {
    const int fd = ::fileno(stream_);
    if (had_old_) keep_owner(fd, old_uid_, old_gid_);
    if (::fchmod(fd, had_old_ ? old_mode_ : creation_mode()) != 0) {
      why = errno_text(errno);
      ok = false;
    }
  }
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (ok && !closed) {
    why = "write error: " + errno_text(errno);
    ok = false;
    write_failed_ = true;
  }
  if (!in_place_) {
    SignalsHeld held;
    if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) {
      why = "cannot rename the new file over it: " + errno_text(errno);
      ok = false;
    }
    if (!ok) ::unlink(temp_.c_str());
    free_slot(slot_);
    temp_.clear();
  }
  in_place_ = false;
  return ok;
}

void FileReplacement::discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) {
    SignalsHeld held;
    ::unlink(temp_.c_str());
    free_slot(slot_);
    temp_.clear();
  }
  in_place_ = false;
}

bool replace_file(const std::string& path, const Bytes& bytes, std::string& why) {
  FileReplacement out;
  if (!out.open(path, why)) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.stream()) != bytes.size()) {
    why = "write error: " + errno_text(errno);
    return false;
  }
  return out.commit(why);
}

void remove_stale_output(const std::string& path) {
  std::string target, why;
  struct stat st {};
  if (resolve_links(path, target, why) && ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ::unlink(target.c_str());
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace objfmt
