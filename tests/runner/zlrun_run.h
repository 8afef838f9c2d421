// Shared by zlrun's tests: programs assembled by z80asm (the independent
// assembler) and run by the built zlrun in a sandbox.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/external_tools.h"
#include "tests/support/run_program.h"
#include "tests/support/zlrun_machine.h"

namespace zlrun_test {

using testsupport::Bytes;
using testsupport::RunResult;
using testsupport::Sandbox;

// z80asm's own input and output leave the sandbox, so that only the
// program and the files a test makes are in it.
inline void remove_assembler_files(const Sandbox& sb) {
  std::filesystem::remove(sb.path("z80asm_in.asm"));
  std::filesystem::remove(sb.path("z80asm_out.bin"));
}

// Assembles `body` (Zilog mnemonics, after an org 100h) into `name` in the sandbox.
inline void assemble_program(const Sandbox& sb, const std::string& name, const std::string& body) {
  Bytes image = testsupport::z80asm_assemble(sb, "        org 100h\n" + body);
  ASSERT_FALSE(image.empty());
  sb.write(name, image);
  remove_assembler_files(sb);
}

// Assembles tests/runner/programs/NAME.asm (with its include file) into NAME.com.
inline void assemble_file_program(const Sandbox& sb, const std::string& name) {
  const std::string dir = std::string(SOURCE_DIR) + "/tests/runner/programs/";
  auto read_text = [](const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string text;
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
  };
  sb.write("cpm.inc", read_text(dir + "cpm.inc"));
  Bytes image = testsupport::z80asm_assemble(sb, read_text(dir + name + ".asm"));
  ASSERT_FALSE(image.empty()) << name;
  sb.write(name + ".com", image);
  std::filesystem::remove(sb.path("cpm.inc"));
  remove_assembler_files(sb);
}

inline RunResult zlrun(const Sandbox& sb, const std::vector<std::string>& args, const std::string& input = "") {
  EXPECT_TRUE(testsupport::installed(testsupport::kZlrun, "libz80ex-dev, to build zlrun"));
  return sb.run(testsupport::kZlrun, args, {}, input);
}

}  // namespace zlrun_test
