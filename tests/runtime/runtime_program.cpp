/*
 * Turns a table of calls into an assembly program, builds it in a sandbox, runs it on an emulated
 * machine and compares what it prints, line by line, with the table. Addresses are known only
 * after the link, so the symbols travel back with the build result and are filled into the
 * expected text last. Output line i belongs to call i, so each call has to print exactly one line.
 */
#include "tests/runtime/runtime_program.h"

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

namespace runtime_test {

namespace {

const std::string kBuildDir = RUNTIME_BUILD_DIR;

// Does not stop the test: the build goes on, and the link then reports its own failure.
void expect_step(const testsupport::RunResult& r, const std::string& step) {
  EXPECT_EQ(r.status, 0) << step << ":\n" << r.output;
}

// The listing's lines "HHHH NAME".
std::map<std::string, uint16_t> read_listing(const std::string& text) {
  std::map<std::string, uint16_t> symbols;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline splits at LF only; a CR left on the name would make later lookups fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Four hex digits, a blank and a name of at least one character: "0103 MAIN" gives MAIN the
    // value 0103h.
    if (line.size() > 5 && line[4] == ' ')
      symbols[line.substr(5)] = static_cast<uint16_t>(std::stoul(line.substr(0, 4), nullptr, 16));
  }
  return symbols;
}

// Splits only at CR LF. A lone CR, as in the echo of typed input, stays inside its line, and a
// final CR LF adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace

// Replaces {NAME} and {NAME+n}, n in decimal: with BUF at 0200h, {BUF+15} becomes 020F. An unknown
// name becomes {NAME?}, so the comparison fails and shows which one.
std::string with_addresses(const std::string& text, const std::map<std::string, uint16_t>& symbols) {
  std::string out;
  size_t at = 0;
  for (size_t open; (open = text.find('{', at)) != std::string::npos;) {
    size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    std::string name = text.substr(open + 1, close - open - 1);
    unsigned offset = 0;
    if (size_t plus = name.find('+'); plus != std::string::npos) {
      offset = static_cast<unsigned>(std::stoul(name.substr(plus + 1)));
      name.resize(plus);
    }
    out += text.substr(at, open - at);
    auto it = symbols.find(name);
    out += it == symbols.end() ? "{" + name + "?}" : hex4(static_cast<uint16_t>(it->second + offset));
    at = close + 1;
  }
  return out + text.substr(at);
}

std::string hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

Built build(const Sandbox& sb, const Program& p) {
  sb.write("prog.asm", p.source);
  expect_step(sb.run(ZLAS_PATH, {"-o", "prog.o", "prog.asm"}), "zlas prog.asm");
  std::vector<std::string> args = p.link_options;
  for (const char* word : {"-t", "-o", "prog.com"}) args.push_back(word);
  args.push_back(kBuildDir + "/start.o");
  args.push_back("prog.o");
  if (p.with_show) {
    expect_step(sb.run(ZLAS_PATH, {"-o", "show.o", std::string(SOURCE_DIR) + "/tests/runtime/show.asm"}),
                "zlas show.asm");
    args.push_back("show.o");
  }
  // The library comes last, so that its search sees what the objects before it still need.
  args.push_back("-lrt");
  Built built;
  testsupport::RunResult link = sb.run_linker(args, {{"CLIB80", kBuildDir + "/"}});
  built.link_output = link.output;
  built.linked = link.status == 0 && sb.exists("prog.com");
  EXPECT_TRUE(built.linked) << "linker:\n" << link.output;
  if (sb.exists("prog.com")) built.image = sb.read("prog.com");
  if (sb.exists("prog.sym")) built.symbols = read_listing(testsupport::to_string(sb.read("prog.sym")));
  return built;
}

MachineRun build_and_run(const Program& p, Built* built) {
  Sandbox sb;
  Built b = build(sb, p);
  // Copied before the link check, so the caller gets the linker's output even when nothing can be
  // run.
  if (built) *built = b;
  if (!b.linked) return {};
  testsupport::MachineSetup setup;
  setup.cpu = p.cpu;
  setup.input = p.input;
  // Ends a program that loops forever.
  setup.step_limit = 5'000'000;
  return testsupport::run_com(b.image, setup);
}

std::string call_program(const CallTable& t) {
  std::string s;
  s += "        .8080\n        NAME    PROG\n        PUBLIC  MAIN\n";
  s += "        EXTRN   " + t.routine + ", SHOWREG, SHOWALL, SHOWFLG, SHOWBUF, RESET, BUF\n";
  s += "        CSEG\nMAIN:\n";
  for (const Call& c : t.calls) {
    s += "; " + c.label + "\n";
    // RESET comes before the loads, so it cannot disturb the operands.
    s += "        CALL    RESET\n";
    s += "        LXI     H," + c.hl + "\n";
    s += "        LXI     D," + c.de + "\n";
    s += "        LXI     B," + c.bc + "\n";
    s += "        MVI     A," + c.a + "\n";
    s += "        CALL    " + t.routine + "\n";
    s += "        " + t.after + "\n";
  }
  s += "        RET\n";
  s += "        DSEG\n" + t.data + "\n";
  s += "        END\n";
  return s;
}

void expect_calls(const CallTable& t, Cpu cpu) {
  Program p;
  p.source = call_program(t);
  p.input = t.input;
  p.cpu = cpu;
  Built built;
  MachineRun r = build_and_run(p, &built);
  EXPECT_TRUE(r.warm_boot()) << r.stop << "\n" << r.log;
  std::vector<std::string> got = lines_of(r.console);
  // Must stop here on a mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(got.size(), t.calls.size()) << r.console;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], with_addresses(t.calls[i].expect, built.symbols)) << t.routine << ": " << t.calls[i].label;
}

}  // namespace runtime_test
