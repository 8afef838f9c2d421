/*
 * Runs independent tools inside the caller's sandbox and returns the binary file each one leaves
 * there. A failing exit status is recorded as a non-fatal test failure, so the function still
 * returns, with empty bytes when no output file exists.
 */
#include "tests/support/external_tools.h"

#include <filesystem>

namespace testsupport {

testing::AssertionResult installed(const std::string& path, const std::string& package) {
  // The empty path is tested apart, before the file system is asked about it.
  if (!path.empty() && std::filesystem::exists(path)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "an independent program this test needs is not installed "
                                     << "(Debian package " << package << ")";
}

Bytes z80asm_assemble(const Sandbox& sb, const std::string& source) {
  sb.write("z80asm_in.asm", source);
  RunResult r = sb.run(kZ80asm, {"-o", "z80asm_out.bin", "z80asm_in.asm"});
  EXPECT_EQ(r.status, 0) << "z80asm failed:\n" << r.output;
  return sb.exists("z80asm_out.bin") ? sb.read("z80asm_out.bin") : Bytes{};
}

Bytes objcopy_read_hex(const Sandbox& sb, const std::string& hex_name) {
  RunResult r = sb.run(kObjcopy, {"-I", "ihex", "-O", "binary", hex_name, "objcopy_out.bin"});
  EXPECT_EQ(r.status, 0) << "objcopy failed:\n" << r.output;
  return sb.exists("objcopy_out.bin") ? sb.read("objcopy_out.bin") : Bytes{};
}

// With a base of 0x100 the offset is "-256", so a record for address 0x0105 lands at position 5 of
// the result.
Bytes srec_cat_read_hex(const Sandbox& sb, const std::string& hex_name, uint16_t base) {
  // -offset moves the records down so that the binary output, which srec_cat
  // writes from address 0, starts at the base.
  RunResult r = sb.run(
      kSrecCat, {hex_name, "-Intel", "-offset", "-" + std::to_string(base), "-o", "srec_cat_out.bin", "-Binary"});
  EXPECT_EQ(r.status, 0) << "srec_cat failed:\n" << r.output;
  return sb.exists("srec_cat_out.bin") ? sb.read("srec_cat_out.bin") : Bytes{};
}

}  // namespace testsupport
