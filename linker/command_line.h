// The command line and -f option files: words are read one at a time and
// acted on at once; every input file goes to pass 1 when its word is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linker/file_identity.h"

namespace linker {

struct LinkContext;

// An option file read as text: every byte reduced to 7 bits, NUL and CR
// dropped, and a Ctrl-Z or the end of the file ending it. The file is read as
// the words are asked for, so nothing after its Ctrl-Z is ever read.
class OptionFile {
 public:
  static std::unique_ptr<OptionFile> open(const std::string& path);
  ~OptionFile();
  OptionFile(const OptionFile&) = delete;
  OptionFile& operator=(const OptionFile&) = delete;
  // The next word, or an empty word when the file is exhausted.
  std::string next_word();
  // The file on disk it reads, if it is one.
  const std::optional<FileIdentity>& identity() const { return identity_; }

 private:
  explicit OptionFile(std::FILE* file) : file_(file), identity_(identity_of_descriptor(fileno(file))) {}
  int next_char();  // -1 at the end of the text
  std::FILE* file_;
  std::optional<FileIdentity> identity_;
  bool ended_ = false;
};

class CommandLine {
 public:
  CommandLine(LinkContext& ctx, std::vector<std::string> words);

  // Reads and acts on every word, in order.
  void parse_args();

  // The next word, from the open option file if there is one, else from the
  // command line. A required word that is missing ends the link.
  std::optional<std::string> next_arg(bool required);

 private:
  void minus_options(const std::string& word);
  void plus_options(const std::string& word);
  void open_option_file();
  uint16_t hex_argument();
  void check_multiple(bool given, const char* option_name);

  LinkContext& ctx_;
  std::vector<std::string> words_;
  size_t next_word_ = 0;
  std::unique_ptr<OptionFile> opt_file_;
  std::string opt_file_name_;
};

// Takes the library prefix from the environment variable CLIB80.
void set_lib_prefix(LinkContext& ctx);

// The 16-bit value of the hexadecimal digits at the start of the word; only
// the last four digits of a longer run count.
uint16_t parse_hex(std::string_view word);

}  // namespace linker
