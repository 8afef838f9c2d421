/*
 * Turns assembly sources into bytes a test can compare. build_program assembles each source and,
 * only if all of them gave an object, links the objects in source order; without_padding and hex
 * then put the image in a form for comparison.
 */
#include "tests/asm_classic/classic_build.h"

#include <cstdio>

#include "tests/asm/zlas_run.h"

namespace classictest {

Build build_program(const testsupport::Sandbox& sb, const std::vector<std::pair<std::string, std::string>>& sources) {
  Build b;
  std::vector<std::string> link{"-b", "100", "-c", "100", "-o", "prog.bin"};
  b.assembled = true;
  for (const auto& [name, text] : sources) {
    sb.write(name, text);
    const std::string object = name.substr(0, name.rfind('.')) + ".o";
    const zlastest::ZlasRun run = zlastest::run_zlas(sb, {"-o", object, name});
    b.messages += run.err + run.out;
    // A failed source does not end the loop, so messages also covers the sources after it.
    if (run.status != 0 || !sb.exists(object)) b.assembled = false;
    link.push_back(object);
  }
  if (!b.assembled) return b;
  const testsupport::RunResult linked = sb.run_linker(link);
  b.messages += linked.output;
  b.linked = linked.status == 0 && sb.exists("prog.bin");
  if (b.linked) b.image = sb.read("prog.bin");
  return b;
}

testsupport::Bytes without_padding(const testsupport::Bytes& image, size_t expected_size) {
  if (image.size() <= expected_size) return image;
  // One non-zero byte in the tail keeps the image whole: with 3 bytes expected, 01 02 03 00 loses
  // its last byte but 01 02 03 07 stays as it is and fails the caller's comparison.
  for (size_t i = expected_size; i < image.size(); ++i)
    if (image[i] != 0) return image;
  return testsupport::Bytes(image.begin(), image.begin() + static_cast<long>(expected_size));
}

std::string hex(const testsupport::Bytes& bytes) {
  std::string text;
  for (const uint8_t b : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += (text.empty() ? "" : " ") + std::string(digits);
  }
  return text;
}

}  // namespace classictest
