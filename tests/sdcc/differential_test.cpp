// Every module SDCC writes, assembled by zlas and linked by our linker at a
// fixed address, holds the bytes SDCC's own assembler and linker make of it
// at that address: the C programs of tests/sdcc/programs, the C files of
// SDCC's library (compiled here, at test time, from Debian's
// sdcc-libraries) and the library's assembly sources.
//
// The layout both links follow is the one zlas documents: the code areas
// (_CODE, _HOME, _CODE_*) in the order the module makes them, then _GSINIT
// and _GSFINAL and a RET; _INITIALIZED is the data segment and holds the
// bytes of _INITIALIZER; the uninitialised areas one after another. Each
// area is placed by sdldz80 -b where that layout puts it; the names the
// module uses but does not define get one value in both links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/asm/zlas_run.h"
#include "tests/sdcc/sdcc_chain.h"
#include "tests/support/external_tools.h"

namespace sdcctest {
namespace {

constexpr uint32_t kCode = 0x1000;
constexpr uint32_t kData = 0x6000;
constexpr uint32_t kUdata = 0x8000;
constexpr uint32_t kInitializer = 0xA000;  // where sdldz80 puts the initialisers' bytes
constexpr uint32_t kExternals = 0x7000;    // the values given to the names a module uses

enum class Source { Program, LibraryC, LibraryAsm };

struct ModuleCase {
  std::string label;
  std::string path;
  Source source;
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.path; }

std::string label_of(const std::filesystem::path& p, const char* prefix) {
  std::string s = prefix + p.stem().string();
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

std::vector<ModuleCase> cases() {
  std::vector<ModuleCase> out;
  namespace fs = std::filesystem;
  const auto add_dir = [&](const fs::path& dir, const char* ext, Source source, const char* prefix) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ext) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) out.push_back(ModuleCase{label_of(p, prefix), p.string(), source});
  };
  add_dir(fs::path(SOURCE_DIR) / "tests/sdcc/programs", ".c", Source::Program, "Program_");
  add_dir(kLibrarySources, ".c", Source::LibraryC, "LibraryC_");
  add_dir(fs::path(kLibrarySources) / "z80", ".s", Source::LibraryAsm, "LibraryAsm_");
  return out;
}

enum class Kind { Code, Init, Udata, Initialized, Initializer, Absolute, Other };

Kind kind_of(const RelArea& a) {
  if (a.absolute) return Kind::Absolute;
  if (a.name == "_CODE" || a.name == "_HOME" || a.name.rfind("_CODE_", 0) == 0) return Kind::Code;
  if (a.name == "_GSINIT" || a.name == "_GSFINAL") return Kind::Init;
  if (a.name == "_DATA" || a.name == "_BSS" || a.name == "_HEAP" || a.name == "_HEAP_END" || a.name == "_BSEG")
    return Kind::Udata;
  if (a.name == "_INITIALIZED") return Kind::Initialized;
  if (a.name == "_INITIALIZER") return Kind::Initializer;
  return Kind::Other;
}

std::string hex4(uint32_t v) {
  std::ostringstream s;
  s << std::hex << v;
  return s.str();
}

class SdccModule : public ::testing::TestWithParam<ModuleCase> {
 protected:
  Sandbox sb_;
};

TEST_P(SdccModule, AssemblesToTheBytesOfSdccsOwnChain) {
  ASSERT_TRUE(testsupport::installed(kSdcc, "sdcc"));
  ASSERT_TRUE(testsupport::installed(kSdasz80, "sdcc"));
  ASSERT_TRUE(std::filesystem::is_directory(kLibrarySources)) << "the library sources come with sdcc-libraries";
  const ModuleCase& c = GetParam();
  const std::string file = std::filesystem::path(c.path).filename().string();

  // The module's assembly, as SDCC writes it.
  if (c.source == Source::LibraryAsm) {
    sb_.write("m.asm", read_file(c.path));
  } else {
    const auto failed = compile(sb_, c.path, "m.asm");
    if (kOtherPortsC.count(file)) {
      EXPECT_TRUE(failed.has_value()) << file << " is listed as another port's, yet sdcc compiles it for the Z80";
      return;
    }
    ASSERT_FALSE(failed.has_value()) << *failed;
  }

  std::string messages;
  const bool reference = sdas(sb_, "m.asm", "m.rel", messages);
  const zlastest::ZlasRun ours = zlastest::run_zlas(sb_, {"--sdcc", "m.asm"});
  if (kOtherPortsAsm.count(file)) {
    EXPECT_FALSE(reference) << file << " is listed as another port's, yet sdasz80 takes it";
    EXPECT_EQ(ours.status, 1) << "zlas took what sdasz80 refuses";
    EXPECT_NE(ours.err.find("unknown instruction"), std::string::npos) << ours.err;
    EXPECT_FALSE(sb_.exists("m.o"));
    return;
  }
  ASSERT_TRUE(reference) << messages;
  if (file == "crt0.s") {
    // Its reset vectors are code at fixed addresses beside relocatable code,
    // which one module of the format cannot carry.
    EXPECT_EQ(ours.status, 1);
    EXPECT_NE(ours.err.find("m.asm:35:2: error: bytes at a fixed address (area _HEADER (ABS)) cannot be carried"),
              std::string::npos)
        << ours.err;
    EXPECT_FALSE(sb_.exists("m.o"));
    return;
  }
  ASSERT_EQ(ours.status, 0) << ours.err;
  ASSERT_TRUE(sb_.exists("m.o"));
  ASSERT_TRUE(sb_.exists("m.names"));

  // The layout, from sdasz80's areas.
  const RelModule rel = read_rel(testsupport::to_string(sb_.read("m.rel")));
  std::map<std::string, uint32_t> bases;
  uint32_t code_end = kCode, udata_end = kUdata, init_bytes = 0, initializer = 0;
  for (const RelArea& a : rel.areas) {
    switch (kind_of(a)) {
      case Kind::Code:
        bases[a.name] = code_end;
        code_end += a.size;
        break;
      case Kind::Udata:
        bases[a.name] = udata_end;
        udata_end += a.size;
        break;
      case Kind::Initialized: bases[a.name] = kData; break;
      case Kind::Initializer:
        bases[a.name] = kInitializer;
        initializer = a.size;
        break;
      case Kind::Init:
      case Kind::Absolute: break;
      case Kind::Other: FAIL() << "area " << a.name << " is none of the layout's";
    }
  }
  for (const char* name : {"_GSINIT", "_GSFINAL"})
    for (const RelArea& a : rel.areas)
      if (a.name == name) {
        bases[a.name] = code_end + init_bytes;
        init_bytes += a.size;
      }

  // One value for every name the module uses and does not define.
  std::map<std::string, uint32_t> globals;
  std::string defs = "\t.module defs\n";
  for (size_t i = 0; i < rel.referenced.size(); ++i) {
    const uint32_t v = kExternals + 0x101 * static_cast<uint32_t>(i);
    globals[rel.referenced[i]] = v;
    defs += "\t.globl " + rel.referenced[i] + "\n" + rel.referenced[i] + " = 0x" + hex4(v) + "\n";
  }
  sb_.write("defs.asm", defs);
  const zlastest::ZlasRun d = zlastest::run_zlas(sb_, {"--sdcc", "defs.asm"});
  ASSERT_EQ(d.status, 0) << d.err;

  const auto theirs = sdld(sb_, {"m.rel"}, bases, globals, messages);
  ASSERT_TRUE(theirs.has_value()) << messages;

  const testsupport::RunResult link = sb_.run_linker(
      {"-b", hex4(kCode), "-c", hex4(kCode), "-d", hex4(kData), "-u", hex4(kUdata), "-o", "out.bin", "m.o", "defs.o"});
  ASSERT_EQ(link.status, 0) << link.output << link.errors;
  const Bytes image = sb_.read("out.bin");
  const auto at = [&](uint32_t address) -> int {
    const uint32_t i = address - kCode;
    return i < image.size() ? image[i] : -1;
  };

  std::vector<std::string> differences;
  for (const auto& [address, byte] : *theirs) {
    uint32_t ours_at = address;
    if (address >= kInitializer && address < kInitializer + initializer)
      ours_at = kData + (address - kInitializer);
    else if (address < kCode || address >= code_end + init_bytes)
      ours_at = 0;  // outside the layout
    const int mine = ours_at ? at(ours_at) : -1;
    if (mine != byte && differences.size() < 8)
      differences.push_back("0x" + hex4(address) + ": sdldz80 " + hex4(byte) + ", ours " +
                            (mine < 0 ? std::string("none") : hex4(static_cast<uint32_t>(mine))));
  }
  // Where SDCC's link wrote nothing (space .ds reserves), ours holds zeros.
  const auto unwritten = [&](uint32_t from, uint32_t to, uint32_t theirs_from) {
    for (uint32_t a = from; a < to; ++a) {
      const int mine = at(a);
      if (!theirs->count(theirs_from + (a - from)) && mine > 0 && differences.size() < 8)
        differences.push_back("0x" + hex4(a) + ": sdldz80 nothing, ours " + hex4(static_cast<uint32_t>(mine)));
    }
  };
  unwritten(kCode, code_end + init_bytes, kCode);
  unwritten(kData, kData + initializer, kInitializer);
  EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
  if (init_bytes > 0) {
    EXPECT_EQ(at(code_end + init_bytes), 0xC9) << "the start-up routine ends with RET";
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, SdccModule, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ModuleCase>& i) { return i.param.label; });

// The cases come from the packages: without them there would be none.
TEST(SdccModules, TheLibrarySourcesArePresent) {
  size_t c = 0, s = 0;
  for (const ModuleCase& m : cases()) {
    c += m.source == Source::LibraryC;
    s += m.source == Source::LibraryAsm;
  }
  EXPECT_GE(c, 150u) << "Debian's sdcc-libraries puts its C sources in " << kLibrarySources;
  EXPECT_EQ(s, 28u);
}

}  // namespace
}  // namespace sdcctest
