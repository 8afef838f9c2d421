/*
 * Feeds the link from one stream of words, drawn from the command line or, while one is open, from
 * an option file. parse_args acts on each word in turn: options store their values in the
 * LinkContext, while plain words and -l libraries go straight to pass1_file, so inputs are read in
 * the order given. Options that need a value draw it from the same stream through next_arg.
 * set_lib_prefix has to run before parsing, since -l uses the prefix at once.
 */
#include "linker/command_line.h"

#include <cstdio>
#include <cstdlib>

#include "linker/diagnostics.h"
#include "linker/link_context.h"
#include "linker/output_guard.h"
#include "linker/pass1/pass1_reader.h"

namespace linker {

// --- option files ---------------------------------------------------------

std::unique_ptr<OptionFile> OptionFile::open(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  // A file that opens but cannot be read (a directory) cannot be used either.
  int first = std::getc(f);
  // EOF without an error is just an empty file, which is accepted and yields no words.
  if (first == EOF && std::ferror(f)) {
    std::fclose(f);
    return nullptr;
  }
  // The probed byte goes back, so that next_char sees the text from its start.
  if (first != EOF) std::ungetc(first, f);
  return std::unique_ptr<OptionFile>(new OptionFile(f));
}

OptionFile::~OptionFile() { std::fclose(file_); }

int OptionFile::next_char() {
  while (!ended_) {
    int c = std::getc(file_);
    if (c == EOF) {
      ended_ = true;
      break;
    }
    // The mask comes before the tests, so 0x8D is dropped like a CR and 0x9A ends the text like a
    // Ctrl-Z.
    c &= 0x7F;
    if (c == 0 || c == '\r') continue;
    if (c == 0x1A) {
      ended_ = true;
      break;
    }
    return c;
  }
  return -1;
}

// Leading blanks are skipped, so an empty result can only mean the end of the text.
std::string OptionFile::next_word() {
  auto is_space = [](int c) { return c == ' ' || c == '\t' || c == '\n'; };
  int c = next_char();
  while (c != -1 && is_space(c)) c = next_char();
  std::string word;
  while (c != -1 && !is_space(c)) {
    word.push_back(static_cast<char>(c));
    c = next_char();
  }
  return word;
}

// --- the command line -----------------------------------------------------

void set_lib_prefix(LinkContext& ctx) {
  if (const char* v = std::getenv("CLIB80")) ctx.lib_prefix = v;
}

// Stops at the first character that is not a hex digit: "12G4" gives 0x12, and a word that starts
// with none gives 0.
uint16_t parse_hex(std::string_view word) {
  uint16_t value = 0;
  for (char c : word) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    // The cast drops the oldest digit: after "1234", a 5 makes 0x12345, which is kept as 0x2345.
    value = static_cast<uint16_t>((value << 4) | digit);
  }
  return value;
}

CommandLine::CommandLine(LinkContext& ctx, std::vector<std::string> words) : ctx_(ctx), words_(std::move(words)) {}

std::optional<std::string> CommandLine::next_arg(bool required) {
  if (opt_file_) {
    std::string word = opt_file_->next_word();
    if (!word.empty()) return word;
    // Dropping the finished file sends later reads back to the command line and lets another -f be
    // opened.
    opt_file_.reset();
    // An option's argument never continues from the option file onto the command line.
    if (required) fatal(ctx_, "too few arguments in -f file: %s", opt_file_name_.c_str());
  }
  if (next_word_ >= words_.size()) {
    if (required) fatal(ctx_, "too few arguments in command line.");
    return std::nullopt;
  }
  return words_[next_word_++];
}

void CommandLine::parse_args() {
  while (std::optional<std::string> word = next_arg(false)) {
    // Without a current file, show_context adds no file name to messages about this word.
    ctx_.current_file = nullptr;
    if ((*word)[0] == '-') {
      minus_options(*word);
    } else if ((*word)[0] == '+') {
      plus_options(*word);
    } else {
      // The first plain word supplies the default output name; a -l library does not count as one.
      if (ctx_.first_input.empty()) ctx_.first_input = *word;
      pass1_file(ctx_, *word);
    }
  }
}

// Must be called before the option's flag is set. It only warns, and the later value replaces the
// earlier one.
void CommandLine::check_multiple(bool given, const char* option_name) {
  if (given) warning(ctx_, "Multiple %s options.", option_name);
}

// The dereference is sound because a required word that is missing makes next_arg throw through
// fatal.
uint16_t CommandLine::hex_argument() { return parse_hex(*next_arg(true)); }

// Letters may share a word, each taking its value from the next words in turn: "-cd 100 200" sets
// the code origin to 0x100 and the data origin to 0x200.
void CommandLine::minus_options(const std::string& word) {
  for (size_t i = 1; i < word.size(); ++i) {
    char typed = word[i];
    char letter = (typed >= 'A' && typed <= 'Z') ? static_cast<char>(typed - 'A' + 'a') : typed;
    switch (letter) {
      case 'b':
        check_multiple(ctx_.base_given, "-B");
        ctx_.base_address = hex_argument();
        ctx_.base_given = true;
        break;
      case 'c':
        check_multiple(ctx_.code_given, "-C");
        ctx_.code_origin = hex_argument();
        ctx_.code_given = true;
        break;
      case 'd':
        check_multiple(ctx_.data_given, "-D");
        ctx_.data_origin = hex_argument();
        ctx_.data_given = true;
        break;
      case 'u':
        check_multiple(ctx_.udata_given, "-U");
        ctx_.udata_origin = hex_argument();
        ctx_.udata_given = true;
        break;
      case 's':
        check_multiple(ctx_.stack_given, "-S");
        ctx_.stack_top_value = hex_argument();
        ctx_.stack_given = true;
        break;
      case 'x':
        // There is no separate flag for -X; a nonzero value marks it as given.
        check_multiple(ctx_.x_value != 0, "-X");
        ctx_.x_value = hex_argument();
        break;
      case 'f': open_option_file(); break;
      case 'l':
        // The rest of the word names the library.
        pass1_file(ctx_, ctx_.lib_prefix + word.substr(i + 1) + ".lib");
        return;
      case 'o': ctx_.output_name = *next_arg(true); break;
      case 't': ctx_.want_sym = true; break;
      case 'r': ctx_.want_rsm = true; break;
      case 'v': ctx_.verbose_on = true; break;
      default: warning(ctx_, "unknown - option '%c'", typed); break;
    }
  }
}

void CommandLine::plus_options(const std::string& word) {
  for (size_t i = 1; i < word.size(); ++i) {
    char typed = word[i];
    char letter = (typed >= 'A' && typed <= 'Z') ? static_cast<char>(typed - 'A' + 'a') : typed;
    switch (letter) {
      case 'c': ctx_.plus_c_value = hex_argument(); break;
      case 'd': ctx_.plus_d_value = hex_argument(); break;
      default: warning(ctx_, "unknown + option '%c'", typed); break;
    }
  }
}

// Letters after f in the same word already draw their values from the newly opened file.
void CommandLine::open_option_file() {
  if (opt_file_) fatal(ctx_, "Cannot have nested -f options.");
  opt_file_name_ = *next_arg(true);
  opt_file_ = OptionFile::open(opt_file_name_);
  if (!opt_file_) fatal(ctx_, "Cannot open -f file: %s", opt_file_name_.c_str());
  if (opt_file_->identity()) record_file_read(ctx_, *opt_file_->identity());
}

}  // namespace linker
