/*
 * Runs SDCC's tools in a sandbox and turns the text they write into values a test can compare.
 * Each runner joins a tool's output and error text into one message; compiling and assembling
 * succeed only if the tool exits with 0 and its file exists. Modules must be assembled before they
 * are linked, as the steps share nothing but the sandbox's files. A link's image goes straight to
 * the Intel hex reader, while object text is handed to its reader by the caller.
 */
#include "tests/sdcc/sdcc_chain.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace sdcctest {

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> compile(const Sandbox& sb, const std::string& c_path, const std::string& asm_name) {
  const testsupport::RunResult r = sb.run(kSdcc, {"-mz80", "--std-c11", "-S", "-o", asm_name, c_path});
  if (r.status == 0 && sb.exists(asm_name)) return std::nullopt;
  return r.output + r.errors;
}

bool sdas(const Sandbox& sb, const std::string& asm_name, const std::string& rel_name, std::string& messages) {
  const testsupport::RunResult r = sb.run(kSdasz80, {"-g", "-o", rel_name, asm_name});
  messages = r.output + r.errors;
  return r.status == 0 && sb.exists(rel_name);
}

// Works line by line on the first word: A lines give areas, S lines give names, and other lines
// are passed over. The lists keep the order of the text.
RelModule read_rel(const std::string& text) {
  RelModule m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, name, field;
    words >> kind >> name;
    if (kind == "A") {
      RelArea a;
      a.name = name;
      std::string size, flags_word, flags;
      words >> field >> size >> flags_word >> flags;
      a.size = static_cast<uint32_t>(std::stoul(size, nullptr, 16));
      // The flags are read as hexadecimal and bit 3 marks an absolute area: 8 gives true, 0 gives
      // false.
      a.absolute = (std::stoul(flags, nullptr, 16) & 8) != 0;
      m.areas.push_back(a);
    } else if (kind == "S" && name != ".__.ABS.") {
      words >> field;
      if (field.rfind("Def", 0) == 0) m.defined.push_back(name);
      if (field.rfind("Ref", 0) == 0) m.referenced.push_back(name);
    }
  }
  return m;
}

std::optional<std::map<uint32_t, uint8_t>> read_intel_hex(const std::string& text) {
  std::map<uint32_t, uint8_t> memory;
  std::istringstream in(text);
  std::string line;
  // Byte i of a record starts at character 1 + 2 * i, after the colon.
  const auto byte_at = [](const std::string& l, size_t i) {
    return static_cast<uint8_t>(std::stoul(l.substr(1 + 2 * i, 2), nullptr, 16));
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The shortest record is a colon and five bytes (count, two of address, type, checksum), 11
    // characters; whole bytes after the colon make the length odd.
    if (line[0] != ':' || line.size() < 11 || line.size() % 2 != 1) return std::nullopt;
    const size_t count = byte_at(line, 0);
    if (line.size() != 11 + 2 * count) return std::nullopt;
    uint8_t sum = 0;
    // All bytes with the checksum must add up to 0 modulo 256: in :00000001FF, 01 + FF wraps to 0.
    for (size_t i = 0; i < count + 5; ++i) sum = static_cast<uint8_t>(sum + byte_at(line, i));
    if (sum != 0) return std::nullopt;
    const uint32_t address = static_cast<uint32_t>(byte_at(line, 1) << 8 | byte_at(line, 2));
    const uint8_t type = byte_at(line, 3);
    if (type == 1) break;
    // Only data records are taken besides the end record, so a file with extended addresses is
    // refused.
    if (type != 0) return std::nullopt;
    for (size_t i = 0; i < count; ++i) memory[address + static_cast<uint32_t>(i)] = byte_at(line, 4 + i);
  }
  return memory;
}

std::optional<std::map<uint32_t, uint8_t>> sdld(const Sandbox& sb, const std::vector<std::string>& rels,
                                                const std::map<std::string, uint32_t>& bases,
                                                const std::map<std::string, uint32_t>& globals, std::string& messages) {
  std::vector<std::string> args{"-n", "-i"};
  const auto hex = [](uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
  };
  for (const auto& [area, base] : bases) args.insert(args.end(), {"-b", area + "=" + hex(base)});
  for (const auto& [name, value] : globals) args.insert(args.end(), {"-g", name + "=" + hex(value)});
  args.push_back("out.ihx");
  // The output name has to stand before the modules, because the linker takes the first file name
  // as its output.
  args.insert(args.end(), rels.begin(), rels.end());
  const testsupport::RunResult r = sb.run(kSdldz80, args);
  messages = r.output + r.errors;
  if (r.status != 0) return std::nullopt;
  // A module without a byte gives no image at all.
  if (!sb.exists("out.ihx")) return std::map<uint32_t, uint8_t>{};
  return read_intel_hex(testsupport::to_string(sb.read("out.ihx")));
}

}  // namespace sdcctest
