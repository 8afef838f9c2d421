/*
 * Finds the tools, start-up files and libraries by testing which files exist, starting from the
 * directory of the running executable. A complete installed set wins over the build tree.
 * find_library depends on the directories that find_layout has stored in the Layout.
 */
#include "driver/layout.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zlcc {

namespace fs = std::filesystem;

namespace {

// The directory zlcc runs from.
fs::path own_directory() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current directory stands in for the program's own.
  if (ec) return fs::current_path(ec);
  return self.parent_path();
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Directories can pass the X_OK test as well, so the regular-file test has to come first.
bool is_program(const fs::path& p) { return is_file(p) && access(p.c_str(), X_OK) == 0; }

// Works on the text alone, without resolving links: /usr/bin/../share/x becomes /usr/share/x.
std::string normal(const fs::path& p) { return p.lexically_normal().string(); }

}  // namespace

bool find_layout(Layout& layout, std::string& why) {
  const fs::path self = own_directory();
  // Installed: the programs side by side, the files in the data directory.
  const fs::path data = self / ZLCC_INSTALLED_DATA;
  // All three must be present; otherwise nothing is stored and the build tree is tried.
  if (is_program(self / "zlas") && is_program(self / "linker") && is_file(data / "start.o")) {
    layout.zlas = normal(self / "zlas");
    layout.linker = normal(self / "linker");
    layout.runtime_dir = layout.clib_dir = normal(data);
    layout.include_dir = normal(data / "include");
    return true;
  }
  // The build tree zlcc was built in.
  const fs::path zlas = self / ZLCC_BUILD_ZLAS;
  const fs::path linker = self / ZLCC_BUILD_LINKER;
  if (is_program(zlas) && is_program(linker)) {
    layout.zlas = normal(zlas);
    layout.linker = normal(linker);
    layout.runtime_dir = normal(self / ZLCC_BUILD_RUNTIME);
    layout.clib_dir = normal(self / ZLCC_BUILD_CLIB);
    layout.include_dir = normal(self / ZLCC_BUILD_RUNTIME / "include");
    return true;
  }
  why = "zlas and linker are not beside zlcc in " + self.string() + " (nor in the build tree it was built in)";
  return false;
}

bool find_sdcc(std::string& path) {
  const fs::path beside = own_directory() / "sdcc";
  if (is_program(beside)) {
    path = normal(beside);
    return true;
  }
  const char* env = std::getenv("PATH");
  const std::string dirs = env ? env : "";
  size_t start = 0;
  // With <=, an empty last element still counts: "/a:" gives "/a", then "" at start 2, which is
  // searched as the current directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / "sdcc";
    if (is_program(candidate)) {
      path = candidate.string();
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool find_library(const Layout& layout, const std::string& name, std::string& path) {
  const char* prefix = std::getenv("CLIB80");
  // No slash is added: the prefix "/lib/" with the name m gives /lib/m.lib, but "/lib" gives
  // /libm.lib. Without CLIB80 this is name.lib in the current directory.
  const std::string by_prefix = std::string(prefix ? prefix : "") + name + ".lib";
  if (is_file(by_prefix)) {
    path = by_prefix;
    return true;
  }
  for (const std::string& dir : {layout.runtime_dir, layout.clib_dir}) {
    const fs::path p = fs::path(dir) / (name + ".lib");
    if (is_file(p)) {
      path = p.string();
      return true;
    }
  }
  return false;
}

}  // namespace zlcc
