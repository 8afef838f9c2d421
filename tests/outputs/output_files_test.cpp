// Outputs under unkind file systems: every program that writes a file (zlas,
// zlar, linker, romcv) writes it beside its name and puts it there only when
// complete. A failure (a read-only folder, a file-size limit, a read-only
// target) leaves the old contents and no temporary behind; a success goes
// through a symbolic link, keeps the target's mode and gives the name the new
// contents while other hard links keep the old ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/objbuild/object_builder.h"

namespace {

using objbuild::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;

constexpr size_t kCodeBytes = 1200;
constexpr int kNobody = 65534;

// What a clean link of the 1,200 bytes of 0xAA gives: the jump to 0x103, the
// bytes, one zero to make the size even.
Bytes com_image() {
  Bytes b{0xC3, 0x03, 0x01};
  b.insert(b.end(), kCodeBytes, 0xAA);
  b.push_back(0);
  return b;
}

objbuild::Module code_module() {
  objbuild::Module m("P");
  m.global("p", objbuild::CODE, 0);
  m.bytes(Bytes(kCodeBytes, 0xAA));
  return m;
}

// Intel hex, stated here from the format: ":" count, address, type, data,
// checksum (the two's complement of the sum of the other bytes), CR LF.
std::string hex_record(uint16_t addr, uint8_t type, const Bytes& data) {
  std::vector<uint8_t> all{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(addr >> 8),
                           static_cast<uint8_t>(addr & 0xFF), type};
  all.insert(all.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string text = ":";
  char two[3];
  for (uint8_t b : all) {
    std::snprintf(two, sizeof two, "%02X", b);
    text += two;
    sum += b;
  }
  std::snprintf(two, sizeof two, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return text + two + "\r\n";
}

std::string com_hex() {
  std::string text = hex_record(0x100, 0, {0xC3, 0x03, 0x01});
  for (size_t at = 0; at < kCodeBytes; at += 16)
    text += hex_record(static_cast<uint16_t>(0x103 + at), 0, Bytes(std::min<size_t>(16, kCodeBytes - at), 0xAA));
  return text + hex_record(0, 1, {});
}

// One program writing one output, d/NAME.
struct Writer {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::string output;
  int failure_status;          // after a failure to write
  std::string full_disk_text;  // what it says when the file-size limit stops it
  std::string no_space_text;   // what it says when the file system is full
  std::string refused_text;    // what it says when it may not write there
  void (*prepare)(const Sandbox&);
  // What a clean run leaves at `path`, in a form stated literally below.
  Bytes (*contents)(const Sandbox&, const std::string& path);
  Bytes expected;
  Bytes old;    // what the target holds before the run
  Bytes fresh;  // what a clean run leaves where no file was: `expected` but for zlar
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

Bytes raw(const Sandbox& sb, const std::string& path) { return sb.read(path); }

// An object module is shown by linking it.
Bytes linked(const Sandbox& sb, const std::string& path) {
  const RunResult r = sb.run_linker({"-o", "shown.com", path});
  EXPECT_EQ(r.status, 0) << r.output;
  return sb.read("shown.com");
}

const Bytes kOld = {'o', 'l', 'd', '\n'};

// A library holds one module, Q, before zlar adds P.
objbuild::Module old_module() {
  objbuild::Module m("Q");
  m.global("q", objbuild::CODE, 0);
  m.bytes({0x55});
  return m;
}

std::vector<Writer> writers() {
  objbuild::Library old_lib;
  old_lib.add(old_module());
  objbuild::Library lib;
  lib.add(old_module()).add(code_module());
  objbuild::Library new_lib;
  new_lib.add(code_module());
  const std::string hex = com_hex();
  return {
      {"zlas",
       ZLAS_PATH,
       {"-o", "d/t.o", "t.asm"},
       "d/t.o",
       1,
       "zlas: error: cannot write d/t.o: write error: File too large\n",
       "zlas: error: cannot write d/t.o: write error: No space left on device\n",
       "zlas: error: cannot write d/t.o: ",
       [](const Sandbox& sb) { sb.write("t.asm", "\tPUBLIC p\np:\tREPT 1200\n\tDB 0AAH\n\tENDM\n\tEND\n"); },
       linked,
       com_image(),
       kOld,
       com_image()},
      {"zlar",
       ZLAR_PATH,
       {"r", "d/l.lib", "p.o"},
       "d/l.lib",
       1,
       "zlar: d/l.lib: cannot write: write error: File too large\n",
       "zlar: d/l.lib: cannot write: write error: No space left on device\n",
       "zlar: d/l.lib: cannot write: ",
       [](const Sandbox& sb) { sb.write("p.o", code_module().build()); },
       raw,
       lib.build(),
       old_lib.build(),
       new_lib.build()},
      {"linker",
       LINKER_PATH,
       {"-o", "d/p.com", "p.o"},
       "d/p.com",
       10,
       "Out of disk space!\n",
       "Out of disk space!\n",
       "Cannot create output file: d/p.com\n",
       [](const Sandbox& sb) { sb.write("p.o", code_module().build()); },
       raw,
       com_image(),
       kOld,
       com_image()},
      {"romcv",
       ROMCV_PATH,
       {"p.com", "d/p.hex"},
       "d/p.hex",
       1,
       "romcv: error writing output file!\n",
       "romcv: error writing output file!\n",
       "romcv: can't open output file!\n",
       [](const Sandbox& sb) {
         sb.write("p.com", com_image());
         sb.write("p.sym", std::string("0103 _Corg_\r\n05b3 _Cend_\r\n05b3 _Dorg_\r\n05b3 _Dend_\r\n"
                                       "05b3 _Uorg_\r\n05b3 _Uend_\r\n"));
       },
       raw,
       Bytes(hex.begin(), hex.end()),
       kOld,
       Bytes(hex.begin(), hex.end())},
  };
}

RunResult run(const Sandbox& sb, const Writer& w) {
  RunResult r = sb.run(w.program, w.args);
  r.errors = r.output + r.errors;  // the linker and romcv speak on standard output
  return r;
}

mode_t mode_of(const Sandbox& sb, const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::lstat(sb.path(name).c_str(), &st), 0) << name;
  return st.st_mode;
}

// Every name under d/ but the directories, links as links, so that a
// temporary left there shows.
std::vector<std::string> files_in_d(const Sandbox& sb) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(sb.path("d")))
    if (!e.is_directory() || e.is_symlink()) names.push_back(e.path().lexically_relative(sb.dir()).string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

void chown_path(const Sandbox& sb, const std::string& name, int uid) {
  ASSERT_EQ(::chown(sb.path(name).c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid)), 0) << name;
}

// Lets a run as another user into the sandbox: it may read every input.
void open_sandbox_to_others(const Sandbox& sb) { ASSERT_EQ(::chmod(sb.dir().c_str(), 0755), 0); }

class Failures : public ::testing::TestWithParam<Writer> {};

TEST_P(Failures, InAReadOnlyFolderLeaveTheOldFile) {
  const Writer& w = GetParam();
  Sandbox sb;
  w.prepare(sb);
  sb.write(w.output, w.old);
  ASSERT_EQ(::chmod(sb.path("d").c_str(), 0555), 0);
  if (::geteuid() == 0) {
    // The superuser writes anywhere: the run is made as somebody else.
    open_sandbox_to_others(sb);
    sb.run_as(kNobody, kNobody);
  }
  const RunResult r = run(sb, w);
  ::chmod(sb.path("d").c_str(), 0755);
  EXPECT_EQ(r.status, w.failure_status) << r.errors;
  EXPECT_NE(r.errors.find(w.refused_text), std::string::npos) << r.errors;
  EXPECT_EQ(sb.read(w.output), w.old);
  EXPECT_EQ(files_in_d(sb), std::vector<std::string>{w.output});
}

TEST_P(Failures, AtAFileSizeLimitLeaveTheOldFileAndNoTemporary) {
  const Writer& w = GetParam();
  Sandbox sb;
  w.prepare(sb);
  sb.write(w.output, w.old);
  sb.limit_file_size(1024);
  const RunResult r = run(sb, w);
  EXPECT_EQ(r.status, w.failure_status) << r.errors;
  EXPECT_NE(r.errors.find(w.full_disk_text), std::string::npos) << r.errors;
  EXPECT_EQ(sb.read(w.output), w.old);
  EXPECT_EQ(files_in_d(sb), std::vector<std::string>{w.output});
}

// A small file system of its own for d/, filled up behind the old file, so
// that the new one finds no room.
class FullFileSystem {
 public:
  explicit FullFileSystem(const Sandbox& sb) : dir_(sb.path("d").string()) {
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
  }
  ~FullFileSystem() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void fill() const {
    const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> chunk(512, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// A small tmpfs wants the right to mount one (the superuser, where the system
// allows it); elsewhere a file-size limit stands in for the full disk.
TEST_P(Failures, OnAFullFileSystemLeaveTheOldFileAndNoTemporary) {
  const Writer& w = GetParam();
  Sandbox sb;
  w.prepare(sb);
  std::filesystem::create_directory(sb.path("d"));
  const FullFileSystem fs(sb);
  sb.write(w.output, w.old);
  std::vector<std::string> left = {w.output};
  if (fs.mounted()) {
    ASSERT_NO_FATAL_FAILURE(fs.fill());
    left.push_back("d/filler");
  } else {
    sb.limit_file_size(1024);
  }
  const RunResult r = run(sb, w);
  EXPECT_EQ(r.status, w.failure_status) << r.errors;
  EXPECT_NE(r.errors.find(fs.mounted() ? w.no_space_text : w.full_disk_text), std::string::npos) << r.errors;
  EXPECT_EQ(sb.read(w.output), w.old);
  EXPECT_EQ(files_in_d(sb), sorted(left));
}

// A file its owner made read-only is not replaced, as a shell redirection
// would not replace it; its mode and contents stay.
TEST_P(Failures, OnAReadOnlyTargetLeaveItAsItIs) {
  const Writer& w = GetParam();
  Sandbox sb;
  w.prepare(sb);
  sb.write(w.output, w.old);
  ASSERT_EQ(::chmod(sb.path(w.output).c_str(), 0444), 0);
  if (::geteuid() == 0) {
    open_sandbox_to_others(sb);
    chown_path(sb, "d", kNobody);
    chown_path(sb, w.output, kNobody);
    sb.run_as(kNobody, kNobody);
  }
  const RunResult r = run(sb, w);
  EXPECT_EQ(r.status, w.failure_status) << r.errors;
  EXPECT_NE(r.errors.find(w.refused_text), std::string::npos) << r.errors;
  EXPECT_EQ(sb.read(w.output), w.old);
  EXPECT_EQ(mode_of(sb, w.output) & 07777, 0444u);
  EXPECT_EQ(files_in_d(sb), std::vector<std::string>{w.output});
}

class Replacing : public ::testing::TestWithParam<Writer> {};

TEST_P(Replacing, ASymbolicLinkWritesItsTargetAndStaysALink) {
  const Writer& w = GetParam();
  Sandbox sb;
  w.prepare(sb);
  sb.write("d/real/target", w.old);
  ASSERT_EQ(::symlink("real/target", sb.path(w.output).c_str()), 0);
  const RunResult r = run(sb, w);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(S_ISLNK(mode_of(sb, w.output)));
  EXPECT_EQ(w.contents(sb, "d/real/target"), w.expected);
  EXPECT_EQ(files_in_d(sb), sorted({w.output, "d/real/target"}));
}

TEST_P(Replacing, ALinkToNoFileYetMakesThatFile) {
  const Writer& w = GetParam();
  Sandbox sb;
  w.prepare(sb);
  sb.write("d/real/other", kOld);
  ASSERT_EQ(::symlink("real/new", sb.path(w.output).c_str()), 0);
  const RunResult r = run(sb, w);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(S_ISLNK(mode_of(sb, w.output)));
  EXPECT_EQ(w.contents(sb, "d/real/new"), w.fresh);
  EXPECT_EQ(files_in_d(sb), sorted({w.output, "d/real/new", "d/real/other"}));
}

TEST_P(Replacing, KeepsTheTargetsMode) {
  const Writer& w = GetParam();
  for (mode_t mode : {0600, 0640, 0755}) {
    Sandbox sb;
    w.prepare(sb);
    sb.write(w.output, w.old);
    ASSERT_EQ(::chmod(sb.path(w.output).c_str(), mode), 0);
    const RunResult r = run(sb, w);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(mode_of(sb, w.output) & 07777, mode) << std::oct << mode;
    EXPECT_EQ(w.contents(sb, w.output), w.expected);
  }
}

// The name given gets the new contents; another name of the old file keeps
// the old ones.
TEST_P(Replacing, AHardLinkedTargetGivesTheNameTheNewFile) {
  const Writer& w = GetParam();
  Sandbox sb;
  w.prepare(sb);
  sb.write(w.output, w.old);
  ASSERT_EQ(::link(sb.path(w.output).c_str(), sb.path("d/other").c_str()), 0);
  const RunResult r = run(sb, w);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(w.contents(sb, w.output), w.expected);
  EXPECT_EQ(sb.read("d/other"), w.old);
  EXPECT_EQ(files_in_d(sb).size(), 2u);
}

std::string writer_name(const ::testing::TestParamInfo<Writer>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Programs, Failures, ::testing::ValuesIn(writers()), writer_name);
INSTANTIATE_TEST_SUITE_P(Programs, Replacing, ::testing::ValuesIn(writers()), writer_name);

}  // namespace
