// Source files, the include chain and macro contexts, and positions in them.
//
// Every file the assembly reads is loaded once and kept: the second pass
// reads the same text again. A position names a file, a line and a column,
// and the context it was read in: the include that brought the file in, or
// the macro expansion that made the line. Contexts form a chain towards the
// main source, which is what a message shows below its first line.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zlas {

struct Position {
  int file = -1;     // index into SourceSet::files; -1 for the command line
  int line = 0;      // 1-based
  int column = 0;    // 1-based; 0 when the message is about the whole line
  int context = -1;  // index into SourceSet::contexts; -1 at the top level
};

enum class ContextKind : uint8_t { Include, Macro, Repeat };

// How a line came to be read: an include of a file, or the expansion of a
// macro or a repeat block, started at `at`.
struct Context {
  ContextKind kind;
  std::string name;  // the macro's name; empty otherwise
  Position at;       // the INCLUDE line, or the line that called the macro
};

// Memory of its own for a file's bytes, its pages made present in one call
// when it is made: the read that follows fills them all, and one call costs
// less than a fault a page.
class FileBuffer {
 public:
  FileBuffer() = default;
  explicit FileBuffer(size_t size);  // throws std::bad_alloc when there is no memory for it
  FileBuffer(FileBuffer&& other) noexcept { swap(other); }
  FileBuffer& operator=(FileBuffer&& other) noexcept {
    swap(other);
    return *this;
  }
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  ~FileBuffer();
  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void swap(FileBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  char* data_ = nullptr;
  size_t size_ = 0;
};

// The kinds of byte a text may hold that reading its lines by the
// conventions of a family may change (`classic_line`), one bit each.
enum TextBytes : uint8_t {
  kControlBytes = 1,  // below 20h, other than a tab
  kHighBytes = 2,     // bit 7 set
  kDollars = 4,       // $
  kPercents = 8,      // %
  kBackslashes = 16,  // a backslash
  kSemicolons = 32,   // ;
};
// The kind of one byte, or 0; written without branches, so that a loop over
// a text's bytes is done many bytes a step.
constexpr uint8_t text_byte_kind(unsigned char c) {
  return static_cast<uint8_t>(((c < 0x20) & (c != '\t')) * kControlBytes | (c >> 7) * kHighBytes |
                              (c == '$') * kDollars | (c == '%') * kPercents | (c == '\\') * kBackslashes |
                              (c == ';') * kSemicolons);
}

struct SourceFile {
  std::string path;               // as it is opened and as messages show it
  FileBuffer bytes;               // the file as read
  std::string_view text;          // the bytes up to the end of file (or Ctrl-Z), in `bytes`
  size_t lines = 0;               // how many lines the text holds
  bool carriage_returns = false;  // holds a CR: a line may end in CR LF or a CR alone
  bool binary = false;            // holds NUL or other control bytes: not source text
  uint8_t holds = 0;              // the TextBytes its lines hold (the line ends are in none)
  // The line `line` read last by number, and where it starts.
  mutable int cursor_line = 0;
  mutable size_t cursor_offset = 0;
};

class SourceSet {
 public:
  // Loads the file at `path`, or finds it loaded already; -1 when it cannot
  // be read.
  int load(const std::string& path);
  const SourceFile& file(int index) const { return *files_[static_cast<size_t>(index)]; }
  // Whether a file loaded so far writes `name` (upper case, beginning ??)
  // anywhere, as a whole word in any case.
  bool writes_name(const std::string& name) const { return question_names_.count(name) != 0; }
  size_t file_count() const { return files_.size(); }
  size_t line_count(int file) const { return files_[static_cast<size_t>(file)]->lines; }
  // The line that starts at `offset` of the file's text, without its
  // end-of-line characters; `offset` moves on to the next line's start. A
  // line ends at LF, at CR LF, or at a CR alone, or at the end of the text.
  // A line starts at every offset short of the text's end that a line's
  // reading leaves: the text holds `lines` of them.
  static std::string_view next_line(const SourceFile& f, size_t& offset) {
    const char* const text = f.text.data();
    const size_t start = offset;
    const size_t size = f.text.size();
    if (!f.carriage_returns) {
      const void* lf = start < size ? std::memchr(text + start, '\n', size - start) : nullptr;
      const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) : size;
      offset = lf ? end + 1 : size;
      return std::string_view(text + start, end - start);
    }
    size_t end = start;
    while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
    offset = end == size ? size : end + (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1);
    return std::string_view(text + start, end - start);
  }
  // How many characters after the start of `line`, a line next_line()
  // gave, the next line starts (or the text ends).
  static size_t line_step(const SourceFile& f, std::string_view line) {
    const size_t size = f.text.size();
    const size_t end = static_cast<size_t>(line.data() - f.text.data()) + line.size();
    const size_t next =
        end == size ? size : end + (f.text[end] == '\r' && end + 1 < size && f.text[end + 1] == '\n' ? 2 : 1);
    return next - (end - line.size());
  }
  // Line `line` (1-based), found from the line asked for last, so that the
  // lines read in order are found as they follow.
  std::string_view line(int file, int line) const;

  int add_context(ContextKind kind, std::string name, const Position& at);
  const Context& context(int index) const { return contexts_[static_cast<size_t>(index)]; }
  // Drops the contexts made from `count` on, between the passes.
  void truncate_contexts(size_t count) { contexts_.resize(count); }
  size_t context_count() const { return contexts_.size(); }

 private:
  // Each file stays where it is as others are loaded: lines are read as views.
  std::vector<std::unique_ptr<SourceFile>> files_;
  std::vector<Context> contexts_;
  std::unordered_set<std::string> question_names_;  // every word beginning ??, upper case
};

// Where an INCLUDE names a file: next to the including file, then in each
// include directory in order; each tried as written, then in lower case.
std::string find_include(const std::string& name, const std::string& including_path,
                         const std::vector<std::string>& include_dirs);

// The file name with its extension replaced: the extension is looked for only
// in the last path component, and a period that begins it starts none.
std::string replace_extension(const std::string& path, const std::string& extension);
// The last path component without its extension.
std::string base_name(const std::string& path);

}  // namespace zlas
