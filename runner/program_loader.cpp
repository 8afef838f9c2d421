#include "runner/program_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "runner/command_tail.h"
#include "runner/memory_map.h"

namespace zlrun {

namespace fs = std::filesystem;

std::string program_path(const std::string& name) {
  std::error_code ec;
  if (fs::exists(name, ec)) return name;
  if (fs::path(name).extension().empty() && !name.empty() && name.back() != '/') {
    for (const char* type : {".com", ".COM"})
      if (fs::exists(name + type, ec)) return name + type;
  }
  return name;
}

std::optional<std::string> read_program(const std::string& path, std::vector<uint8_t>& image) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "cannot run " + path + ": it is a directory";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "cannot open " + path + ": " + std::strerror(errno);
  // One byte more than memory holds tells a program that is too long.
  image.resize(kMemoryAboveTpa + 1);
  size_t n = std::fread(image.data(), 1, image.size(), f);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return "cannot read " + path + ": " + std::strerror(errno);
  image.resize(n);
  if (image.empty()) return path + " is empty: there is no program to run";
  if (image.size() > kMemoryAboveTpa)
    return path + " is too long: a program loaded at 0100h holds at most " + std::to_string(kMemoryAboveTpa) + " bytes";
  if (image.size() > kProgramRoom)
    return path + " overlaps the BDOS: it ends at " + hex4(kTpaBase + static_cast<unsigned>(image.size()) - 1) +
           "h, and the program's memory ends at " + hex4(kInitialSp - 1) + "h (" + std::to_string(kProgramRoom) +
           " bytes)";
  return std::nullopt;
}

std::optional<std::string> load_machine(Machine& m, const std::vector<uint8_t>& image,
                                        const std::vector<std::string>& arguments) {
  auto tail = command_tail(arguments);
  if (!tail) return "the command tail is too long: the arguments take at most 127 characters, spaces included";
  auto& mem = m.memory();
  mem.fill(0);
  // Page zero: warm boot and BDOS jumps.
  mem[kWarmBootVector] = 0xC3;
  m.write_word(kWarmBootVector + 1, kBiosBase + 3);
  mem[kIoByte] = 0;
  mem[kDriveUser] = 0;
  mem[kBdosVector] = 0xC3;
  m.write_word(kBdosVector + 1, kBdosEntry);
  // The entries themselves hold a RET; the host serves them before it runs.
  mem[kBdosEntry] = 0xC9;
  for (unsigned i = 0; i < kBiosEntries; ++i) {
    uint16_t at = static_cast<uint16_t>(kBiosBase + 3 * i);
    mem[at] = 0xC3;
    m.write_word(static_cast<uint16_t>(at + 1), at);
  }
  // The command processor fills the FCBs from the words of the line, so an
  // argument with a space in it is two words there.
  const std::vector<std::string> words = tail_words(*tail);
  Fcb first = fill_fcb(words.size() > 0 ? words[0] : "");
  Fcb second = fill_fcb(words.size() > 1 ? words[1] : "");
  std::memcpy(&mem[kDefaultFcb1], first.data(), first.size());
  std::memcpy(&mem[kDefaultFcb2], second.data(), second.size());
  std::memcpy(&mem[kCommandTail], tail->data(), tail->size());
  std::memcpy(&mem[kTpaBase], image.data(), image.size());
  m.write_word(kInitialSp, 0);
  m.set_reg(regSP, kInitialSp);
  m.set_reg(regPC, kTpaBase);
  return std::nullopt;
}

}  // namespace zlrun
