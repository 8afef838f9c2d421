/*
 * Gives a test a temporary directory of its own and runs programs in it with a chosen environment,
 * input, limits and user. The directory lives as long as the Sandbox object. A run prepares its
 * argument and environment arrays before the fork; the child then only sets up descriptors, limits
 * and ids before execve. The parent serves standard input and output in one poll loop, reaps the
 * child, and last reads standard error back from a scratch file. There is no deadline here: a
 * program that hangs holds up the caller, unlike with run_bounded.
 */
#include "tests/support/run_program.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string to_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Sandbox::Sandbox() {
  std::string pattern = (std::filesystem::temp_directory_path() / "z80link-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = buf.data();
}

Sandbox::~Sandbox() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void Sandbox::write(const std::string& name, const Bytes& bytes) const {
  std::filesystem::path p = path(name);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here too, since writing to an unopened stream leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void Sandbox::write(const std::string& name, const std::string& text) const { write(name, to_bytes(text)); }

Bytes Sandbox::read(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path(name).string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Sandbox::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

std::vector<std::string> Sandbox::files() const {
  std::vector<std::string> names;
  // Only regular files are listed, so an empty directory goes unseen. Sorting makes the result
  // independent of the order in which the directory is read.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
    if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), dir_).string());
  std::sort(names.begin(), names.end());
  return names;
}

RunResult Sandbox::run(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input) const {
  // This holds for the whole test process from here on, and an ignored signal stays ignored across
  // execve, so the program starts with it ignored too.
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading its input must not kill the test
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // An empty value sets the variable to the empty string; only kUnset removes it.
  for (const auto& [k, v] : env) {
    if (v == kUnset)
      vars.erase(k);
    else
      vars[k] = v;
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
  // These pointers lead into env_strings, which must not change from here until execve.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
  // Standard error goes to a scratch file outside the sandbox, read back at the end.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> err_file(std::tmpfile(), &std::fclose);
  if (!err_file) throw std::runtime_error("tmpfile failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    if (output_path_.empty()) {
      dup2(out_pipe[1], 1);
    } else {
      // Opened before the chdir, so a relative path counts from the test's own directory, not the
      // sandbox. The pipe then carries nothing and result.output stays empty.
      const int fd = ::open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
      close(fd);
    }
    dup2(fileno(err_file.get()), 2);
    // If the child kept its copy of the input pipe's write end, it would never see the end of its
    // own input.
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    // Done before the ids change, because mkdtemp makes the directory accessible to its owner
    // only.
    if (chdir(dir_.c_str()) != 0) _exit(127);
    if (address_space_limit_ != 0) {
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(address_space_limit_);
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    // The limit applies to any file the program writes, the scratch file behind standard error
    // included.
    if (file_size_limit_ != 0) {
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(file_size_limit_);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // Groups go first and the user last: once setuid has given up root, the process may no longer
    // change its groups. A negative id leaves that id as it is.
    if (gid_ >= 0 && setgroups(0, nullptr) != 0) _exit(127);
    if (gid_ >= 0 && setgid(static_cast<gid_t>(gid_)) != 0) _exit(127);
    if (uid_ >= 0 && setuid(static_cast<uid_t>(uid_)) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in_pipe[0]);
  // Without this the read below would never meet end of file, as the parent itself would still
  // hold a write end.
  close(out_pipe[1]);

  // Feed standard input and drain standard output together, so that neither
  // side can block the other.
  RunResult result;
  size_t fed = 0;
  int in_fd = in_pipe[1];
  // poll only promises room for some bytes; a blocking write of a long input could stall while the
  // program waits for its output to be read.
  fcntl(in_fd, F_SETFL, O_NONBLOCK);
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  char buf[65536];
  for (;;) {
    pollfd fds[2];
    int n = 0;
    fds[n++] = {out_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::write(in_fd, input.data() + fed, input.size() - fed);
      if (w > 0) fed += static_cast<size_t>(w);
      // An error such as EPIPE, when the program has closed its input, drops the rest of the
      // input; the run itself goes on.
      if (w < 0 && errno != EAGAIN) fed = input.size();
      if (fed >= input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    // A closed pipe may report POLLHUP without POLLIN. Output still in the pipe is read first, and
    // the loop ends when read returns 0.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t r = ::read(out_pipe[0], buf, sizeof buf);
      if (r <= 0) break;
      result.output.append(buf, static_cast<size_t>(r));
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The child wrote through a duplicate of this descriptor, which shares its file position, so the
  // position now stands after the program's last write.
  std::rewind(err_file.get());
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, err_file.get())) > 0) result.errors.append(buf, got);
  return result;
}

RunResult Sandbox::run_linker(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env) const {
  return run(LINKER_PATH, args, env);
}

RunResult Sandbox::run_romcv(const std::vector<std::string>& args, const std::string& input) const {
  return run(ROMCV_PATH, args, {}, input);
}

}  // namespace testsupport
