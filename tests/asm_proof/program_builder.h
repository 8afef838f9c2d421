// Builds a program from assembly source the way a user does: zlas for each
// module, zlar for the library, the linker for the com program and its
// symbol listing, romcv for the Intel hex. Every step must succeed silently
// enough to leave its file; a failing step fails the test with its output.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace asm_proof {

using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;

struct ProgramSources {
  std::string name;                  // the program: <name>.com, .sym, .hex
  std::vector<std::string> modules;  // source paths, linked in this order
  std::string library;               // the library's file name, "" for none
  std::vector<std::string> library_modules;
};

struct BuiltProgram {
  Bytes image;                              // <name>.com
  std::map<std::string, uint16_t> symbols;  // the symbol listing, name to address
  std::string hex;                          // <name>.hex
};

// An absolute path of a file of this source tree.
inline std::string source_path(const std::string& relative) { return std::string(SOURCE_DIR) + "/" + relative; }

inline std::string object_name(const std::string& source, const std::string& dir) {
  std::string base = source.substr(source.find_last_of('/') + 1);
  return dir + base.substr(0, base.find_last_of('.')) + ".o";
}

inline void expect_success(const RunResult& r, const std::string& step) {
  EXPECT_EQ(r.status, 0) << step << ":\n" << r.output;
}

// The listing's lines "HHHH NAME" (CR LF).
inline std::map<std::string, uint16_t> read_symbols(const std::string& listing) {
  std::map<std::string, uint16_t> symbols;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 5 && line[4] == ' ')
      symbols[line.substr(5)] = static_cast<uint16_t>(std::stoul(line.substr(0, 4), nullptr, 16));
    at = end + 1;
  }
  return symbols;
}

inline BuiltProgram build_program(const Sandbox& sb, const ProgramSources& p) {
  std::vector<std::string> link_args{"-t", "-o", p.name + ".com"};
  for (const auto& source : p.modules) {
    std::string object = object_name(source, "");
    expect_success(sb.run(ZLAS_PATH, {"-o", object, source_path(source)}), "zlas " + source);
    link_args.push_back(object);
  }
  if (!p.library.empty()) {
    std::vector<std::string> zlar_args{"r", p.library};
    for (const auto& source : p.library_modules) {
      std::string object = object_name(source, "lib_");
      expect_success(sb.run(ZLAS_PATH, {"-o", object, source_path(source)}), "zlas " + source);
      zlar_args.push_back(object);
    }
    expect_success(sb.run(ZLAR_PATH, zlar_args), "zlar " + p.library);
    link_args.push_back(p.library);
  }
  expect_success(sb.run_linker(link_args), "linker");
  expect_success(sb.run_romcv({p.name + ".com"}), "romcv");

  BuiltProgram built;
  if (sb.exists(p.name + ".com")) built.image = sb.read(p.name + ".com");
  if (sb.exists(p.name + ".sym")) built.symbols = read_symbols(testsupport::to_string(sb.read(p.name + ".sym")));
  if (sb.exists(p.name + ".hex")) built.hex = testsupport::to_string(sb.read(p.name + ".hex"));
  return built;
}

}  // namespace asm_proof
