// The C programs of tests/sdcc/programs, run on the emulated machine two ways:
// built by SDCC's own chain (sdcc, sdasz80, sdldz80 and SDCC's z80.lib, with
// a start-up module of the test's own for CP/M) and built by ours (sdcc -S,
// zlas, SDCC's library assembled by zlas and put together by zlar, the
// linker, the runtime's start.o). Both must print the same, and that is the
// text the program is written to print.
//
// Our build calls each module's start-up routine before main as a driver
// does: a first link lists the program's symbols (-t), the routines are the
// names that begin with ?gs, and a module that calls each of them, then main,
// is assembled and the program linked again with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "tests/asm/zlas_run.h"
#include "tests/sdcc/sdcc_chain.h"
#include "tests/support/altair_machine.h"
#include "tests/support/external_tools.h"

namespace sdcctest {
namespace {

namespace fs = std::filesystem;

// A CP/M start-up module for SDCC's chain: the stack below the system, the
// uninitialised data cleared and the initialisers copied, then the modules'
// start-up code (_GSINIT, which runs on into the RET of _GSFINAL), main and a
// warm boot.
const char kSdccStartUp[] =
    "\t.module crt0_cpm\n\t.globl _main\n\t.area _HEADER (ABS)\n\t.org 0x100\n"
    "\tld sp, (6)\n\tcall data\n\tcall gsinit\n\tcall _main\n\tjp 0\n"
    "\t.area _HOME\n\t.area _CODE\n\t.area _INITIALIZER\n\t.area _GSINIT\n\t.area _GSFINAL\n"
    "\t.area _DATA\n\t.area _INITIALIZED\n\t.area _BSEG\n\t.area _BSS\n\t.area _HEAP\n"
    "\t.area _CODE\ndata:\n"
    "\tld hl, #s__DATA\n\tld bc, #l__DATA\nclear:\n\tld a, b\n\tor a, c\n\tjr z, copy\n"
    "\tld (hl), #0\n\tinc hl\n\tdec bc\n\tjr clear\n"
    "copy:\n\tld bc, #l__INITIALIZER\n\tld a, b\n\tor a, c\n\tret z\n"
    "\tld de, #s__INITIALIZED\n\tld hl, #s__INITIALIZER\n\tldir\n\tret\n"
    "\t.area _GSINIT\ngsinit::\n"
    "\t.area _GSFINAL\n\tret\n";

struct Program {
  const char* name;
  const char* console;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// clang-format off
const Program kPrograms[] = {
    {"bdos", "Hello through the BDOS\r\n"},
    {"arith",
     "21 1 0 1\r\n"
     "-39 -1 -6 -4\r\n"
     "750 35 5 62\r\n"
     "3000 142 6 250\r\n"
     "-32768 -4681 -1 -8192\r\n"
     "123459 67895 987654312\r\n"
     "369390 66129 -7901232\r\n"
     "1108235 65536 524288\r\n"
     "5472188 76931 -8\r\n"},
    {"sort", "0 1 7 9 42 42 100 1000 2718 4711 31415 32767 \r\n8 -1\r\n"},
    {"structs", "square 144 6,-3\r\ntriangle 40 3,-2\r\n"},
    {"varargs", "sum 32500, x =42\r\n0%\r\n"},
    {"switch", "? sun mon tue wed thu fri sat ? \r\n432\r\n101 103 106 \r\n"},
};
// clang-format on

std::string program_path(const std::string& name) {
  return std::string(SOURCE_DIR) + "/tests/sdcc/programs/" + name + ".c";
}

// SDCC's library assembled by zlas into one library, once for the suite.
class SdccPrograms : public testing::TestWithParam<Program> {
 protected:
  static void SetUpTestSuite() {
    library_ = std::make_unique<Sandbox>();
    const Sandbox& sb = *library_;
    std::vector<std::string> objects;
    const auto add = [&](const std::string& asm_name) {
      const zlastest::ZlasRun r = zlastest::run_zlas(sb, {"--sdcc", asm_name});
      if (r.status != 0) {
        library_error_ += asm_name + ": " + r.err;
        return;
      }
      objects.push_back(asm_name.substr(0, asm_name.rfind('.')) + ".o");
    };
    std::vector<fs::path> sources;
    for (const auto& e : fs::directory_iterator(kLibrarySources))
      if (e.path().extension() == ".c" && !kOtherPortsC.count(e.path().filename().string()) &&
          !kOtherPortsAsm.count(e.path().filename().string()))
        sources.push_back(e.path());
    for (const auto& e : fs::directory_iterator(fs::path(kLibrarySources) / "z80"))
      if (e.path().extension() == ".s" && e.path().filename() != "crt0.s") sources.push_back(e.path());
    std::sort(sources.begin(), sources.end());
    for (const fs::path& p : sources) {
      // The C and the assembly versions of a routine share a name: each gets
      // its own file.
      const std::string asm_name = p.stem().string() + (p.extension() == ".c" ? "_c.asm" : "_s.asm");
      if (p.extension() == ".c") {
        if (const auto failed = compile(sb, p.string(), asm_name)) {
          library_error_ += p.string() + ": " + *failed;
          continue;
        }
      } else {
        sb.write(asm_name, read_file(p.string()));
      }
      add(asm_name);
    }
    std::vector<std::string> args{"--reorder", "r", "c.lib"};
    args.insert(args.end(), objects.begin(), objects.end());
    const testsupport::RunResult r = sb.run(ZLAR_PATH, args);
    if (r.status != 0 || !sb.exists("c.lib")) library_error_ += "zlar: " + r.output + r.errors;
  }
  static void TearDownTestSuite() { library_.reset(); }

  // Ours: the console output of the program built with zlas and our linker.
  std::string ours(const std::string& name) {
    if (const auto failed = compile(sb_, program_path(name), "p.asm")) {
      ADD_FAILURE() << *failed;
      return "";
    }
    const zlastest::ZlasRun as = zlastest::run_zlas(sb_, {"p.asm"});
    EXPECT_EQ(as.status, 0) << as.err;
    const std::string start = std::string(RUNTIME_BUILD_DIR) + "/start.o";
    const std::string lib = (library_->dir() / "c.lib").string();
    // MAIN (which start.o calls) calls each routine of `routines`, then main.
    const auto link = [&](const std::vector<std::string>& routines) {
      std::string externals, calls;
      for (const std::string& r : routines) {
        externals += "\tEXTRN " + r + "\n";
        calls += "\tCALL " + r + "\n";
      }
      sb_.write("main.asm", "\t.Z80\n\tNAME MAINC\n\tPUBLIC MAIN\n\tEXTRN _main\n" + externals + "\tCSEG\nMAIN:\n" +
                                calls + "\tJP _main\n\tEND\n");
      const zlastest::ZlasRun m = zlastest::run_zlas(sb_, {"main.asm"});
      EXPECT_EQ(m.status, 0) << m.err;
      return sb_.run_linker({"-t", "-o", "p.com", start, "main.o", "p.o", lib});
    };
    const testsupport::RunResult first = link({});
    EXPECT_EQ(first.status, 0) << first.output << first.errors;
    // The start-up routines the link holds, in the order of their addresses.
    std::vector<std::pair<std::string, std::string>> routines;
    const std::string listing = testsupport::to_string(sb_.read("p.sym"));
    size_t at = 0;
    while (at < listing.size()) {
      size_t end = listing.find('\n', at);
      if (end == std::string::npos) end = listing.size();
      std::string line = listing.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 8 && line.compare(5, 3, "?gs") == 0) routines.emplace_back(line.substr(0, 4), line.substr(5));
      at = end + 1;
    }
    std::sort(routines.begin(), routines.end());
    std::vector<std::string> names;
    for (const auto& r : routines) names.push_back(r.second);
    const testsupport::RunResult second = link(names);
    EXPECT_EQ(second.status, 0) << second.output << second.errors;
    const testsupport::MachineRun run = testsupport::run_com(sb_.read("p.com"));
    EXPECT_TRUE(run.warm_boot()) << run.log;
    return run.console;
  }

  // Theirs: the console output of the program built by SDCC's own chain.
  std::string theirs(const std::string& name) {
    sb_.write("crt0_cpm.s", kSdccStartUp);
    std::string messages;
    EXPECT_TRUE(sdas(sb_, "crt0_cpm.s", "crt0_cpm.rel", messages)) << messages;
    // Compiled on its own, so that the link takes the start-up module first
    // and its gsinit label leads the modules' start-up code.
    const testsupport::RunResult c =
        sb_.run(kSdcc, {"-mz80", "--std-c11", "-c", "-o", "theirs.rel", program_path(name)});
    EXPECT_EQ(c.status, 0) << c.output << c.errors;
    const testsupport::RunResult r = sb_.run(kSdcc, {"-mz80", "--no-std-crt0", "--code-loc", "0x120", "--data-loc",
                                                     "0x8000", "-o", "theirs.ihx", "crt0_cpm.rel", "theirs.rel"});
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    const auto memory = read_intel_hex(testsupport::to_string(sb_.read("theirs.ihx")));
    if (!memory || memory->empty()) {
      ADD_FAILURE() << "no image from sdcc";
      return "";
    }
    Bytes image;
    for (const auto& [address, byte] : *memory) {
      if (address < 0x100) continue;
      if (address - 0x100 >= image.size()) image.resize(address - 0x100 + 1);
      image[address - 0x100] = byte;
    }
    const testsupport::MachineRun run = testsupport::run_com(image);
    EXPECT_TRUE(run.warm_boot()) << run.log;
    return run.console;
  }

  static std::unique_ptr<Sandbox> library_;
  static std::string library_error_;
  Sandbox sb_;
};

std::unique_ptr<Sandbox> SdccPrograms::library_;
std::string SdccPrograms::library_error_;

TEST_P(SdccPrograms, PrintWhatSdccsOwnChainMakesThemPrint) {
  ASSERT_TRUE(testsupport::installed(kSdcc, "sdcc"));
  ASSERT_TRUE(testsupport::installed(testsupport::kAltairz80, "simh"));
  ASSERT_EQ(library_error_, "");
  const std::string reference = theirs(GetParam().name);
  EXPECT_EQ(reference, GetParam().console) << "SDCC's own build";
  EXPECT_EQ(ours(GetParam().name), reference);
}

INSTANTIATE_TEST_SUITE_P(Programs, SdccPrograms, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sdcctest
