// A CPU exerciser of our own: for each documented Z80 instruction, a block
// runs it from each of 64 machine states (registers, alternate registers,
// flags, four bytes of memory, a branch marker) and folds the state after it
// into a checksum, which the block prints with the instruction's name. The
// program is assembled by z80asm and runs on altairz80 (the independent Z80)
// and on zlrun; every block must print the same checksum on both. Flags are
// compared as documented: the undocumented bits 3 and 5 are masked off, and
// for BIT the unspecified S and P/V as well. I/O, interrupts (EI, DI, IM,
// RETI, RETN, the I register), the refresh register, RST and HALT are
// machine matters and stay out.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "tests/runner/zlrun_run.h"
#include "tests/support/altair_machine.h"

namespace zlrun_test {
namespace {

constexpr int kStates = 64;
constexpr unsigned kDocumentedFlags = 0xD7;  // S Z H P/V N C
constexpr unsigned kBitFlags = 0x53;         // Z H N C: BIT leaves S and P/V unspecified

struct Block {
  std::string name;     // printed; the instruction as written
  std::string prelude;  // lines run after the state is loaded (pointers into memory)
  std::string code;     // the instruction, or a few lines around it
  unsigned flag_mask = kDocumentedFlags;
};

// The instruction alone, with HL, IX, IY or BC pointing into the scratch
// bytes when it names memory through them.
Block plain(const std::string& instruction, unsigned mask = kDocumentedFlags) {
  Block b{instruction, "", "        " + instruction + "\n", mask};
  if (instruction.find("(hl)") != std::string::npos) b.prelude += "        ld hl,scratch\n";
  if (instruction.find("(ix") != std::string::npos) b.prelude += "        ld ix,scratch\n";
  if (instruction.find("(iy") != std::string::npos) b.prelude += "        ld iy,scratch\n";
  if (instruction.find("(bc)") != std::string::npos) b.prelude += "        ld bc,scratch+1\n";
  if (instruction.find("(de)") != std::string::npos) b.prelude += "        ld de,scratch+2\n";
  return b;
}

const std::vector<std::string> kRegs = {"b", "c", "d", "e", "h", "l", "a"};
const std::vector<std::string> kConditions = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};

std::vector<Block> arithmetic() {
  std::vector<Block> v;
  for (std::string op : {"add a,", "adc a,", "sub ", "sbc a,", "and ", "xor ", "or ", "cp "}) {
    for (const auto& r : kRegs) v.push_back(plain(op + r));
    for (std::string m : {"(hl)", "(ix+2)", "(iy+1)", "5ah", "80h", "0ffh"}) v.push_back(plain(op + m));
  }
  for (std::string op : {"inc ", "dec "}) {
    for (const auto& r : kRegs) v.push_back(plain(op + r));
    for (std::string m : {"(hl)", "(ix+3)", "(iy+0)", "bc", "de", "hl", "sp", "ix", "iy"}) v.push_back(plain(op + m));
  }
  for (std::string rr : {"bc", "de", "hl", "sp"}) {
    v.push_back(plain("add hl," + rr));
    v.push_back(plain("adc hl," + rr));
    v.push_back(plain("sbc hl," + rr));
  }
  for (std::string rr : {"bc", "de", "ix", "sp"}) v.push_back(plain("add ix," + rr));
  for (std::string rr : {"bc", "de", "iy", "sp"}) v.push_back(plain("add iy," + rr));
  for (std::string op : {"daa", "cpl", "neg", "scf", "ccf", "nop"}) v.push_back(plain(op));
  return v;
}

std::vector<Block> rotates_and_bits() {
  std::vector<Block> v;
  for (std::string op : {"rlca", "rrca", "rla", "rra", "rld", "rrd"}) {
    Block b = plain(op);
    if (op == "rld" || op == "rrd") b.prelude = "        ld hl,scratch\n";
    v.push_back(b);
  }
  std::vector<std::string> targets = kRegs;
  targets.insert(targets.end(), {"(hl)", "(ix+1)", "(iy+3)"});
  for (std::string op : {"rlc ", "rrc ", "rl ", "rr ", "sla ", "sra ", "srl "})
    for (const auto& t : targets) v.push_back(plain(op + t));
  for (int bit = 0; bit < 8; ++bit) {
    for (const auto& t : targets) {
      v.push_back(plain("bit " + std::to_string(bit) + "," + t, kBitFlags));
      v.push_back(plain("set " + std::to_string(bit) + "," + t));
      v.push_back(plain("res " + std::to_string(bit) + "," + t));
    }
  }
  return v;
}

std::vector<Block> loads_and_exchanges() {
  std::vector<Block> v;
  for (const auto& d : kRegs)
    for (const auto& s : kRegs) v.push_back(plain("ld " + d + "," + s));
  for (const auto& r : kRegs) {
    v.push_back(plain("ld " + r + ",0a5h"));
    v.push_back(plain("ld " + r + ",(ix+1)"));
    v.push_back(plain("ld (iy+2)," + r));
    if (r != "h" && r != "l") {
      v.push_back(plain("ld " + r + ",(hl)"));
      v.push_back(plain("ld (hl)," + r));
    }
  }
  for (std::string s :
       {"ld a,(bc)",         "ld a,(de)",       "ld (bc),a",         "ld (de),a",         "ld a,(scratch+1)",
        "ld (scratch+2),a",  "ld (hl),3ch",     "ld (ix+3),0c3h",    "ld bc,1234h",       "ld de,8001h",
        "ld hl,0ffffh",      "ld ix,7f80h",     "ld iy,0",           "ld hl,(scratch)",   "ld (scratch+1),hl",
        "ld bc,(scratch+2)", "ld (scratch),de", "ld ix,(scratch+1)", "ld (scratch+2),iy", "ld (scratch),sp"})
    v.push_back(plain(s));
  for (std::string s : {"ex de,hl", "ex af,af'", "exx", "ex (sp),hl", "ex (sp),ix", "ex (sp),iy"})
    v.push_back(plain(s));
  // SP moves within the stack area, where the checksum's call still lands.
  v.push_back({"ld sp,hl", "        ld hl,stack-6\n", "        ld sp,hl\n"});
  v.push_back({"ld sp,ix", "        ld ix,stack-4\n", "        ld sp,ix\n"});
  v.push_back({"ld sp,iy", "        ld iy,stack-8\n", "        ld sp,iy\n"});
  v.push_back(plain("ld sp,stack-10"));
  for (std::string rr : {"bc", "de", "hl", "af", "ix", "iy"}) {
    v.push_back(plain("push " + rr));
    v.push_back(plain("pop " + rr));
  }
  // Block moves and searches over the scratch bytes.
  const std::string fwd = "        ld hl,scratch\n        ld de,scratch+2\n        ld bc,2\n";
  const std::string back = "        ld hl,scratch+1\n        ld de,scratch+3\n        ld bc,2\n";
  v.push_back({"ldi", fwd, "        ldi\n"});
  v.push_back({"ldd", back, "        ldd\n"});
  v.push_back({"ldir", fwd, "        ldir\n"});
  v.push_back({"lddr", back, "        lddr\n"});
  const std::string all_fwd = "        ld hl,scratch\n        ld bc,4\n";
  const std::string all_back = "        ld hl,scratch+3\n        ld bc,4\n";
  v.push_back({"cpi", all_fwd, "        cpi\n"});
  v.push_back({"cpd", all_back, "        cpd\n"});
  v.push_back({"cpir", all_fwd, "        cpir\n"});
  v.push_back({"cpdr", all_back, "        cpdr\n"});
  return v;
}

// Branches: the path taken shows in the marker byte, which the fall-through
// path sets.
std::vector<Block> branches() {
  std::vector<Block> v;
  int n = 0;
  auto label = [&](const char* stem) { return std::string(stem) + std::to_string(n); };
  for (const auto& cc : kConditions) {
    ++n;
    v.push_back({"jp " + cc, "",
                 "        jp " + cc + "," + label("over") + "\n        ld (marker),a\n" + label("over") + ":\n"});
    ++n;
    v.push_back({"call " + cc, "",
                 "        call " + cc + "," + label("sub") + "\n        jp " + label("over") + "\n" + label("sub") +
                     ":  ld (marker),a\n        ret\n" + label("over") + ":\n"});
    ++n;
    v.push_back({"ret " + cc, "",
                 "        call " + label("sub") + "\n        jp " + label("over") + "\n" + label("sub") + ":  ret " +
                     cc + "\n        ld (marker),a\n        ret\n" + label("over") + ":\n"});
  }
  for (std::string cc : {"nz", "z", "nc", "c"}) {
    ++n;
    v.push_back({"jr " + cc, "",
                 "        jr " + cc + "," + label("over") + "\n        ld (marker),a\n" + label("over") + ":\n"});
  }
  ++n;
  v.push_back({"djnz", "", "        djnz " + label("over") + "\n        ld (marker),a\n" + label("over") + ":\n"});
  ++n;
  v.push_back({"jr", "", "        jr " + label("over") + "\n        ld (marker),a\n" + label("over") + ":\n"});
  for (std::string rr : {"hl", "ix", "iy"}) {
    ++n;
    v.push_back({"jp (" + rr + ")", "        ld " + rr + "," + label("over") + "\n",
                 "        jp (" + rr + ")\n        ld (marker),a\n" + label("over") + ":\n"});
  }
  return v;
}

// 64 states: a few edge states, then pseudo-random ones (a fixed seed).
// Each is AF', BC', DE', HL', IY, IX, HL, DE, BC, AF (in the order they are
// popped) and four scratch bytes.
std::string states_table() {
  std::mt19937 gen(0x5A17);
  std::ostringstream out;
  out << "states:\n";
  for (int s = 0; s < kStates; ++s) {
    unsigned w[10];
    uint8_t scratch[4];
    for (auto& x : w) x = gen() & 0xFFFF;
    for (auto& x : scratch) x = static_cast<uint8_t>(gen());
    if (s == 0)
      for (auto& x : w) x = 0;
    if (s == 1)
      for (auto& x : w) x = 0xFFFF;
    if (s >= 2 && s < 10) w[9] = (s & 1 ? 0x7F00u : 0x8000u) | (gen() & 0xFF);  // A at the sign edge
    if (s >= 10 && s < 16) w[9] = (w[9] & 0xFF00) | (s & 1 ? 0x00u : 0xFFu);    // all flags clear, set
    if (s >= 16 && s < 20) w[8] = (w[8] & 0x00FF) | 0x0100;                     // B = 1 for DJNZ
    out << "        dw ";
    for (int i = 0; i < 10; ++i) out << (i ? "," : "") << w[i];
    out << "\n        db " << int(scratch[0]) << "," << int(scratch[1]) << "," << int(scratch[2]) << ","
        << int(scratch[3]) << "\n";
  }
  return out.str();
}

// The whole program for a list of blocks.
std::string exerciser(const std::vector<Block>& blocks) {
  std::ostringstream s;
  s << "        org 100h\n";
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    s << "        ld a," << b.flag_mask << "\n        ld (fmask),a\n        call start\n"
      << "b" << i << ":     ld sp,stack\n        call load\n"
      << b.prelude << b.code << "        call save\n        call more\n        jp nz,b" << i << "\n"
      << "        ld de,n" << i << "\n        call report\n";
  }
  s << "        jp 0\n";
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::string name = blocks[i].name;
    for (char& c : name)
      if (c == '\'') c = '_';
    s << "n" << i << ":     db '" << name << "$'\n";
  }
  s << R"(
; A block starts at the first state, with a checksum of 0.
start:  ld hl,0
        ld (crc),hl
        ld hl,states
        ld (sptr),hl
        ld a,)"
    << kStates << R"(
        ld (count),a
        ret

; Loads the next state: memory first, then every register from the table
; through SP, then SP back where it was.
load:   ld hl,1234h
        ld (stack),hl
        ld hl,(sptr)
        ld de,20
        add hl,de
        ld de,scratch
        ld bc,4
        ldir
        xor a
        ld (marker),a
        ld hl,(sptr)
        ld de,24
        add hl,de
        ld (snext),hl
        ld (savesp),sp
        ld sp,(sptr)
        pop af
        ex af,af'
        exx
        pop bc
        pop de
        pop hl
        exx
        pop iy
        pop ix
        pop hl
        pop de
        pop bc
        pop af
        ld sp,(savesp)
        ret

; Takes the state after the instruction and folds it into the checksum.
save:   ld (t_hl),hl
        push af
        pop hl
        ld (t_af),hl
        ld (t_bc),bc
        ld (t_de),de
        ld (t_ix),ix
        ld (t_iy),iy
        ld hl,0
        add hl,sp
        ld (t_sp),hl
        exx
        ld (t_bc2),bc
        ld (t_de2),de
        ld (t_hl2),hl
        exx
        ex af,af'
        push af
        pop hl
        ld (t_af2),hl
        ex af,af'
        ld hl,fmask
        ld a,(t_af)
        and (hl)
        ld (t_af),a
        ld a,(t_af2)
        and (hl)
        ld (t_af2),a
        ld hl,scratch
        ld de,t_mem
        ld bc,5
        ldir
        ld hl,(stack-2)
        ld (t_stk),hl
        ld hl,(stack)
        ld (t_stk+2),hl
        ld hl,t_af
        ld b,(t_end-t_af)/2
        ld de,(crc)
fold:   push hl
        ld h,d
        ld l,e
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,de
        ex de,hl
        pop hl
        ld a,(hl)
        inc hl
        add a,e
        ld e,a
        ld a,(hl)
        inc hl
        adc a,d
        ld d,a
        djnz fold
        ld (crc),de
        ret

; Next state: NZ while there is one.
more:   ld hl,(snext)
        ld (sptr),hl
        ld hl,count
        dec (hl)
        ret

; The block's name (at DE), a space, the checksum in hex, CR LF.
report: ld c,9
        call 5
        ld e,' '
        ld c,2
        call 5
        ld a,(crc+1)
        call hex
        ld a,(crc)
        call hex
        ld e,13
        ld c,2
        call 5
        ld e,10
        ld c,2
        jp 5
hex:    push af
        rrca
        rrca
        rrca
        rrca
        call nib
        pop af
nib:    and 0fh
        add a,90h
        daa
        adc a,40h
        daa
        ld e,a
        ld c,2
        jp 5

crc:    dw 0
sptr:   dw 0
snext:  dw 0
count:  db 0
fmask:  db 0
savesp: dw 0
scratch: db 0,0,0,0
marker: db 0
t_af:   dw 0
t_bc:   dw 0
t_de:   dw 0
t_hl:   dw 0
t_ix:   dw 0
t_iy:   dw 0
t_sp:   dw 0
t_af2:  dw 0
t_bc2:  dw 0
t_de2:  dw 0
t_hl2:  dw 0
t_mem:  db 0,0,0,0,0,0
t_stk:  dw 0,0
t_end:
        ds 64
stack:  dw 1234h,5678h
)" << states_table();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Group {
  std::string name;
  std::vector<Block> (*blocks)();
};

void PrintTo(const Group& g, std::ostream* os) { *os << g.name; }

class CpuExerciser : public ::testing::TestWithParam<Group> {};

TEST_P(CpuExerciser, EveryInstructionGivesTheChecksumOfTheIndependentZ80) {
  const std::vector<Block> blocks = GetParam().blocks();
  Sandbox sb;
  Bytes image = testsupport::z80asm_assemble(sb, exerciser(blocks));
  ASSERT_FALSE(image.empty());
  testsupport::MachineSetup setup;
  setup.step_limit = 400'000'000;
  setup.time_limit = std::chrono::milliseconds(120'000);
  setup.also_on_zlrun = false;  // compared here, block by block
  const testsupport::MachineRun altair = testsupport::run_com(image, setup);
  ASSERT_TRUE(altair.warm_boot()) << altair.stop << " at " << altair.pc << "\n" << altair.console;
  const testsupport::ZlrunRun zl = testsupport::run_com_on_zlrun(image, setup);
  ASSERT_EQ(zl.status, 0) << zl.errors;
  const auto want = lines_of(altair.console), got = lines_of(zl.console);
  ASSERT_EQ(want.size(), blocks.size()) << altair.console;
  ASSERT_EQ(got.size(), blocks.size()) << zl.console;
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(got[i], want[i]) << "instruction " << blocks[i].name;
  // The states do differ: a block that changes registers gives another
  // checksum than NOP.
  auto checksum_of = [&](const std::string& name) {
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i].name == name) return want[i];
    return std::string();
  };
  if (GetParam().name == "Arithmetic") {
    EXPECT_NE(checksum_of("daa"), checksum_of("nop"));
    EXPECT_NE(checksum_of("add a,b"), checksum_of("adc a,b"));
  }
  // Nearly every block gives a checksum of its own.
  std::set<std::string> distinct(want.begin(), want.end());
  EXPECT_GT(distinct.size(), blocks.size() * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Z80, CpuExerciser,
                         ::testing::Values(Group{"Arithmetic", arithmetic}, Group{"RotatesAndBits", rotates_and_bits},
                                           Group{"LoadsAndExchanges", loads_and_exchanges},
                                           Group{"Branches", branches}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zlrun_test
