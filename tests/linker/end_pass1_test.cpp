// The end of pass 1: segment origins, common blocks, sized externals,
// STKTOP, undefined symbols and the final values of the segment symbols.
// Each case runs a whole link in-process and looks at the context after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linker/driver.h"
#include "linker/pass1/end_pass1.h"
#include "tests/linker/pass1_support.h"
#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"

namespace {

using linker::SymbolEntry;
using objbuild::Bytes;
using objbuild::Module;
using pass1test::list_holding;
using pass1test::names_on;
using pass1test::Pass1Context;
using testsupport::Sandbox;
using namespace objbuild;  // symbol types and flags

using linkfix::kBanner;

// GoogleTest builds a new fixture for each TEST_F, so every test starts with its own sandbox and
// context. Tests that link several times in a loop declare a local Sandbox and Pass1Context
// instead, because symbols and origins of one link would otherwise still be there in the next.
class EndPass1 : public ::testing::Test {
 protected:
  // Writes the modules as one object file each and links them with the
  // options in front; the context stays for inspection.
  int link(const std::vector<Module>& modules, std::vector<std::string> options = {}) {
    // Options must come before the object files. The files then follow in module order, which
    // decides where each module's share of a segment lies.
    std::vector<std::string> words = std::move(options);
    for (size_t i = 0; i < modules.size(); ++i) {
      // The first file is always prog.o, and the tests look for output under that stem, as
      // prog.com and prog.sym.
      const std::string name = i == 0 ? "prog.o" : "m" + std::to_string(i) + ".o";
      box.write(name, object_file({modules[i]}));
      words.push_back(box.path(name).string());
    }
    return linker::run_link(p.ctx, words);
  }
  uint16_t value(const std::string& name) {
    // EXPECT_NE does not leave the function, so the return has to guard against null itself.
    // 0xDEAD then makes the caller's comparison fail as well, instead of crashing the run.
    SymbolEntry* e = p.find(name);
    EXPECT_NE(e, nullptr) << name;
    return e ? e->value : 0xDEAD;
  }
  // The summary line and what follows the banner.
  std::string after_banner() {
    std::string text = p.messages();
    // rfind with position 0 matches only at the very start of the text. Without a banner the whole
    // text comes back behind a marker, so the comparison fails and shows what was printed.
    return text.rfind(kBanner, 0) == 0 ? text.substr(kBanner.size()) : "no banner: " + text;
  }

  Sandbox box;
  Pass1Context p{false};
};

// Code bytes must be added before to_data() switches the segment. Uninitialised data has only a
// size and no bytes, and a zero code or data size adds nothing to the module.
Module segments(const std::string& name, uint16_t code, uint16_t data, uint16_t udata) {
  Module m(name);
  if (code) m.bytes(Bytes(code, 0));
  if (data) m.to_data().bytes(Bytes(data, 0));
  m.udata_size(udata);
  return m;
}

TEST_F(EndPass1, OriginsFollowFromTheSizesAndTheOptions) {
  struct Case {
    const char* what;
    uint16_t code, data;
    std::vector<std::string> options;
    uint16_t code_origin, data_origin, udata_origin;
  };
  // Without an option, a segment starts at the end of the one before, rounded up to an even
  // address. For example, 0x1F bytes of code at 0x103 end at 0x122, which is even already; 3 bytes
  // of data end at 0x125, so udata starts at 0x126.
  const Case cases[] = {
      {"com, even end of code", 0x20, 4, {}, 0x103, 0x124, 0x128},
      {"com, odd end of code", 0x1F, 3, {}, 0x103, 0x122, 0x126},
      {"no code at all", 0, 0, {}, 0x103, 0x104, 0x104},
      {"-c without -d", 0x20, 2, {"-c", "200"}, 0x200, 0x220, 0x222},
      {"-c, odd end of code", 0x21, 2, {"-c", "200"}, 0x200, 0x222, 0x224},
      {"-d without -u", 0x10, 3, {"-d", "400"}, 0x103, 0x400, 0x404},
      {"-u", 0x10, 3, {"-u", "800"}, 0x103, 0x114, 0x800},
      {"bare image: the format places the code at the base", 0x20, 1, {"-o", "prog.img"}, 0x000, 0x020, 0x022},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    Pass1Context run(false);
    std::vector<std::string> words = c.options;
    // The output name is turned into a sandbox path so that the image is not written to the
    // working directory. The change is made in the copy, since the case table is const.
    if (!words.empty() && words[0] == "-o") words[1] = sandbox.path(words[1]).string();
    sandbox.write("prog.o", object_file({segments("P", c.code, c.data, 6)}));
    words.push_back(sandbox.path("prog.o").string());
    ASSERT_EQ(linker::run_link(run.ctx, words), 0) << run.messages();
    EXPECT_EQ(run.ctx.code_origin, c.code_origin);
    EXPECT_EQ(run.ctx.data_origin, c.data_origin);
    EXPECT_EQ(run.ctx.udata_origin, c.udata_origin);
    EXPECT_EQ(run.sym("_Corg_").value, c.code_origin);
    EXPECT_EQ(run.sym("_Cend_").value, c.code_origin + c.code);
    EXPECT_EQ(run.sym("_Dorg_").value, c.data_origin);
    // The end symbols hold the exact end, not the rounded one: with 3 bytes of data at 0x122,
    // _Dend_ is 0x125 although udata starts at 0x126.
    EXPECT_EQ(run.sym("_Dend_").value, c.data_origin + c.data);
    EXPECT_EQ(run.sym("_Uorg_").value, c.udata_origin);
    EXPECT_EQ(run.sym("_Uend_").value, c.udata_origin + 6);
    EXPECT_EQ(run.ctx.udata_end, c.udata_origin + 6);
  }
}

TEST_F(EndPass1, EmptySegmentsBeginWhereTheyEnd) {
  ASSERT_EQ(link({Module("EMPTY")}), 0) << p.messages();
  EXPECT_EQ(value("_Corg_"), 0x103);
  EXPECT_EQ(value("_Cend_"), 0x103);
  EXPECT_EQ(value("_Dorg_"), 0x104);
  EXPECT_EQ(value("_Dend_"), 0x104);
  EXPECT_EQ(value("_Uorg_"), 0x104);
  EXPECT_EQ(value("_Uend_"), 0x104);
  // The total runs from the base to the end of udata, so it is 4 even with three empty segments:
  // 0x104 - 0x100, made up of the 3 bytes below the code and one byte of rounding.
  EXPECT_EQ(after_banner(), "Base: 0100   Code: 0000  Data: 0000  Udata: 0000  Total: 000004\n");
}

TEST_F(EndPass1, SegmentSymbolsGetTheirTargetAddresses) {
  Module a = segments("A", 0x11, 0x05, 0x07);
  a.global("ca", CODE, 0x10);
  a.global("da", DATA, 0x04);
  a.global("ua", UDATA, 0x06);
  a.global("ka", ABS, 0x0042);
  a.global("wa", WEAK, 0x0043);
  a.global("ra", REL, 0x0002);
  Module b = segments("B", 0x02, 0x01, 0x01);
  b.global("cb", CODE, 1);
  b.global("db", DATA, 0);
  b.global("ub", UDATA, 0);
  ASSERT_EQ(link({a, b}), 0) << p.messages();
  // code 0x13 at 0x103 -> data at 0x116 (0x116 even), 6 bytes -> udata at 0x11C.
  EXPECT_EQ(value("ca"), 0x113);
  // A symbol's value is the segment origin, plus what earlier modules put into that segment, plus
  // its own offset. Module A supplies 0x11 bytes of code, so offset 1 in B gives 0x115.
  EXPECT_EQ(value("cb"), 0x103 + 0x11 + 1);
  EXPECT_EQ(value("da"), 0x116 + 4);
  EXPECT_EQ(value("db"), 0x116 + 5);
  EXPECT_EQ(value("ua"), 0x11C + 6);
  EXPECT_EQ(value("ub"), 0x11C + 7);
  // Absolute, weak and relative values are final as entered.
  EXPECT_EQ(value("ka"), 0x42);
  EXPECT_EQ(value("wa"), 0x43);
  EXPECT_EQ(value("ra"), 0x02);
  EXPECT_EQ(value("_Cend_"), 0x116);
  EXPECT_EQ(value("_Dend_"), 0x11C);
  EXPECT_EQ(value("_Uend_"), 0x124);
}

// The common symbols A and B share their names with the modules. B never gets a size, which counts
// as the one error, yet it still takes up 2 bytes so that later addresses can be worked out.
TEST_F(EndPass1, CommonBlocksFollowTheModulesData) {
  Module a("A");
  a.global("A", COMMON, 6);
  a.global("B", COMMON, 0);
  Module b = segments("B", 0x10, 0x05, 0x02);
  b.global("d", DATA, 1);
  EXPECT_EQ(link({a, b}), 1);
  // Data at 0x114 for 5 bytes of the modules, then A (6) and B (2 for lack of a size).
  EXPECT_EQ(after_banner(),
            "undefined COMMON B\n"
            "Base: 0100   Code: 0010  Data: 000d  Udata: 0002  Total: 000024\n");
  EXPECT_EQ(p.ctx.data_origin, 0x114);
  EXPECT_EQ(value("A"), 0x114 + 5);
  EXPECT_EQ(value("B"), 0x114 + 11);
  EXPECT_EQ(value("_Dend_"), 0x114 + 13);
  EXPECT_EQ(p.ctx.udata_origin, 0x122);  // behind the common blocks, rounded up
  EXPECT_EQ(p.sym("A").type, COMMON);
  EXPECT_EQ(p.sym("B").type, COMMON);
  // The common blocks move to the data list ahead of _Dend_, which must stay last to mark the end
  // of the segment. Their type remains COMMON.
  EXPECT_EQ(names_on(p.ctx.symbols.dorg), (std::vector<std::string>{"_Dorg_", "d", "A", "B", "_Dend_"}));
  EXPECT_EQ(p.ctx.symbols.common_head.next, &p.ctx.symbols.common_tail);
  EXPECT_FALSE(box.exists("prog.com"));  // an error keeps pass 2 from running
}

// The first module names BUF without a size and the second supplies 0x20, so a missing size can
// only be reported once all modules have been read.
TEST_F(EndPass1, CommonBlockTakesTheSizeGivenByAnyModule) {
  Module a("A"), b("B");
  a.global("BUF", COMMON, 0);
  b.global("BUF", COMMON, 0x20);
  ASSERT_EQ(link({a, b}), 0) << p.messages();
  EXPECT_EQ(value("BUF"), 0x104);
  EXPECT_EQ(value("_Dend_"), 0x124);
}

TEST_F(EndPass1, SizedExternalsBecomeUninitialisedData) {
  Module a = segments("A", 0x04, 0x00, 0x04);
  a.global("u", UDATA, 0);
  a.external("X", 10);
  a.external("Y", 3);
  Module b("B");
  b.external("X", 2);
  ASSERT_EQ(link({a, b}), 0) << p.messages();
  EXPECT_EQ(after_banner(), "Base: 0100   Code: 0004  Data: 0000  Udata: 0011  Total: 000019\n");
  const uint16_t uorg = p.ctx.udata_origin;
  EXPECT_EQ(uorg, 0x108);
  EXPECT_EQ(p.sym("X").type, UDATA);
  EXPECT_EQ(value("X"), uorg + 4);
  // X keeps 10 bytes although module B asks for only 2: the 4 bytes of A's own udata plus 10 put Y
  // at offset 14, and its 3 bytes end the segment at 17.
  EXPECT_EQ(value("Y"), uorg + 14);
  EXPECT_EQ(value("_Uend_"), uorg + 17);
  EXPECT_EQ(names_on(p.ctx.symbols.uorg), (std::vector<std::string>{"_Uorg_", "u", "X", "Y", "_Uend_"}));
  EXPECT_EQ(p.ctx.symbols.extern_head.next, &p.ctx.symbols.extern_tail);
}

TEST_F(EndPass1, StackTop) {
  struct Case {
    const char* what;
    bool define;  // a module defines STKTOP as absolute 0x1234
    uint16_t ref_size;
    std::vector<std::string> options;
    uint8_t type;
    uint16_t expected;
    const char* list;
  };
  // A sized reference is allotted as udata like any other sized external, so -s has no effect on
  // it. A definition in a module also wins over -s, and without either the value is 0.
  const Case cases[] = {
      {"referenced, no -s", false, 0, {}, ABS, 0x0000, "abs"},
      {"referenced, -s", false, 0, {"-s", "8000"}, ABS, 0x8000, "abs"},
      {"referenced with a size", false, 4, {"-s", "8000"}, UDATA, 0x0104, "udata"},
      {"defined by a module", true, 0, {"-s", "9000"}, ABS, 0x1234, "abs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    Pass1Context run(false);
    Module m("M");
    m.external("STKTOP", c.ref_size);
    Module d("DEF");
    d.global("STKTOP", ABS, 0x1234);
    std::vector<std::string> words = c.options;
    sandbox.write("prog.o", object_file({m}));
    words.push_back(sandbox.path("prog.o").string());
    // The defining module is linked after the one that refers to STKTOP, so the reference is
    // already entered when the definition arrives.
    if (c.define) {
      sandbox.write("def.o", object_file({d}));
      words.push_back(sandbox.path("def.o").string());
    }
    ASSERT_EQ(linker::run_link(run.ctx, words), 0) << run.messages();
    SymbolEntry* e = run.find("STKTOP");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, c.type);
    EXPECT_EQ(e->value, c.expected);
    EXPECT_EQ(list_holding(run.ctx.symbols, e), c.list);
  }
}

// Q is referenced by both modules but reported and counted once, at its first place. STKTOP is not
// reported, even though no -s was given.
TEST_F(EndPass1, UndefinedSymbolsInOrderOfFirstReference) {
  Module a("A"), b("B");
  a.external("Q");
  a.external("LONGNAME");
  b.external("P");
  b.external("Q");
  b.external("STKTOP");
  EXPECT_EQ(link({a, b}), 3);
  EXPECT_EQ(after_banner(),
            "Undefined symbol: Q\n"
            "Undefined symbol: LONGNAME\n"
            "Undefined symbol: P\n"
            "Base: 0100   Code: 0000  Data: 0000  Udata: 0000  Total: 000004\n");
  for (const char* name : {"Q", "LONGNAME", "P"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(p.sym(name).type, EXTERN);
    // An empty name means that no list holds the entry. It can still be found by name and keeps
    // its EXTERN type.
    EXPECT_EQ(list_holding(p.ctx.symbols, &p.sym(name)), "");
  }
  EXPECT_EQ(p.ctx.symbols.extern_head.next, &p.ctx.symbols.extern_tail);
  EXPECT_FALSE(box.exists("prog.com"));
}

TEST_F(EndPass1, ErrorsStillGiveTheListingWithResolvedValues) {
  Module a = segments("A", 2, 0, 0);
  a.global("start", CODE, 1);
  a.external("missing");
  EXPECT_EQ(link({a}, {"-t"}), 1);
  EXPECT_EQ(testsupport::to_string(box.read("prog.sym")),
            "0103 _Corg_\r\n0104 start\r\n0105 _Cend_\r\n"
            "0106 _Dorg_\r\n0106 _Dend_\r\n0106 _Uorg_\r\n0106 _Uend_\r\n");
}

// Head and tail are ordinary entries whose values are moved too, as the segment symbols need.
// Values are 16 bits wide: 0x20 + 0xFFF0 is 0x10010 and is kept as 0x0010.
TEST(RebaseList, AddsTheOriginFromHeadThroughTailAndWraps) {
  SymbolEntry head, a, tail;
  head.value = 0;
  a.value = 0x20;
  tail.value = 0x30;
  head.next = &a;
  a.prev = &head;
  a.next = &tail;
  tail.prev = &a;
  // An origin of 0 changes nothing, so the second call still starts from the values set above.
  linker::rebase_list(&head, 0);
  EXPECT_EQ(a.value, 0x20);
  linker::rebase_list(&head, 0xFFF0);
  EXPECT_EQ(head.value, 0xFFF0);
  EXPECT_EQ(a.value, 0x0010);
  EXPECT_EQ(tail.value, 0x0020);
}

}  // namespace
