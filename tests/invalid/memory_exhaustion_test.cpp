// The linker run with less address space than a link needs ends with its
// designed message and status: no crash, no hang, and no short image passed
// off as a success.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/linker_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/sanitizer.h"
#include "tools/objbuild/object_builder.h"

namespace {

using testsupport::Sandbox;

constexpr int kModules = 1024;
constexpr uint16_t kModuleLength = 0xFFF0;

// An object file of 1,024 one-byte modules, each 65,520 bytes from the last,
// the space between them left as holes: 64 MB to read, a few blocks on disk.
// The linker reads a regular file by position, holding two blocks of it; a
// pipe it cannot read again is held in memory as far as it reads it.
[[maybe_unused]] void write_spread_object(const Sandbox& sb, const std::string& name) {
  objbuild::Module m("M");
  m.bytes({0xC9}).module_length(kModuleLength);
  const objbuild::Bytes module = m.build();
  std::ofstream out(sb.path(name), std::ios::binary | std::ios::trunc);
  for (int i = 0; i < kModules; ++i) {
    out.seekp(static_cast<std::streamoff>(i) * kModuleLength);
    out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  }
}

TEST(MemoryExhaustion, InputLargerThanTheAddressSpaceEndsTheLink) {
#ifdef Z80LINK_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit that would bite";
#else
  Sandbox sb;
  write_spread_object(sb, "big.o");
  {
    SCOPED_TRACE("with the address space it needs, the link succeeds");
    auto r = sb.run_linker({"-o", "big.bin", "big.o"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(sb.read("big.bin").size(), size_t{kModules});
    std::filesystem::remove(sb.path("big.bin"));
  }
  sb.limit_address_space(uint64_t{48} << 20);
  {
    SCOPED_TRACE("a regular file is read by position: the link needs little of it in memory");
    auto r = sb.run_linker({"-o", "big.bin", "big.o"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(sb.read("big.bin"), testsupport::Bytes(kModules, 0xC9));
    std::filesystem::remove(sb.path("big.bin"));
  }
  // The same bytes through a pipe are held as they come.
  const testsupport::Bytes bytes = sb.read("big.o");
  auto r = sb.run(LINKER_PATH, {"-o", "big.bin", "/dev/stdin"}, {}, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(r.output, linkfix::kBanner + "file: /dev/stdin(M) Insufficent memory!\n");
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(sb.files(), std::vector<std::string>{"big.o"});  // no image, short or whole
#endif
}

// A menu line is read whole, however long: one longer than the memory there
// is ends the run with a message, not with an abort.
TEST(MemoryExhaustion, MenuLineLargerThanTheAddressSpaceEndsTheConversion) {
#ifdef Z80LINK_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit that would bite";
#else
  Sandbox sb;
  sb.write("prog.com", testsupport::Bytes{0xC3, 0x03, 0x01, 0xC9});
  sb.write("prog.sym", std::string("0103 _Corg_\r\n0104 _Cend_\r\n0104 _Dorg_\r\n0104 _Dend_\r\n"));
  sb.limit_address_space(uint64_t{48} << 20);
  auto r = sb.run_romcv({"prog.com", "-?"}, std::string(size_t{64} << 20, 'l'));
  EXPECT_EQ(r.output,
            "b -- set base address\nl -- lower case hex digits\ns -- spaced format for legibility\n"
            "t -- specify symbol table file\nx -- exit this program\n. -- send output to stdout\noptions: "
            "romcv: out of memory!\n");
  EXPECT_EQ(r.status, 1);
#endif
}

}  // namespace
