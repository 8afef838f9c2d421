// Source files: loading, lines, include search, names.
#include "asm/source.h"

#include "asm/lexer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

namespace zlas {

FileBuffer::FileBuffer(size_t size) {
#ifdef MAP_POPULATE
  constexpr int kPresent = MAP_POPULATE;  // the pages made present in the one call
#else
  constexpr int kPresent = 0;
#endif
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | kPresent, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();  // as any allocation that fails
  data_ = static_cast<char*>(p);
  size_ = size;
}

FileBuffer::~FileBuffer() {
  if (data_) ::munmap(data_, size_);
}

namespace {

// What a text holds: how many LFs, and which TextBytes (the bytes that end
// lines aside), each byte looked at once.
struct TextSurvey {
  size_t line_feeds = 0;
  uint8_t holds = 0;
};

void survey_bytes(const unsigned char* p, size_t n, TextSurvey& s) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    s.line_feeds += c == '\n';
    if (c != '\n' && c != '\r') s.holds |= text_byte_kind(c);
  }
}

#if defined(__GNUC__)
// Sixteen bytes a step, in the compiler's vectors: each comparison gives
// a lane of all ones where it holds.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Lanes16 = signed char __attribute__((vector_size(16)));

TextSurvey survey(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  Lanes16 control{}, dollar{}, percent{}, backslash{}, semicolon{};
  Bytes16 any{};  // every byte or'ed: bit 7 where one has it
  TextSurvey s;
  size_t i = 0;
  while (n - i >= 16) {
    Bytes16 lf_count{};  // the LFs of each lane, for at most 255 steps
    const size_t steps = std::min<size_t>((n - i) / 16, 255);
    for (size_t k = 0; k < steps; ++k, i += 16) {
      Bytes16 v;
      std::memcpy(&v, p + i, sizeof v);
      const Lanes16 lf = v == '\n';
      lf_count -= reinterpret_cast<Bytes16>(lf);
      control |= (v < 0x20) & ~(lf | (v == '\t') | (v == '\r'));
      any |= v;
      dollar |= v == '$';
      percent |= v == '%';
      backslash |= v == '\\';
      semicolon |= v == ';';
    }
    for (int lane = 0; lane < 16; ++lane) s.line_feeds += lf_count[lane];
  }
  const Lanes16 high = reinterpret_cast<Lanes16>(any) < 0;
  const auto held = [](Lanes16 lanes, uint8_t kind) {
    for (int lane = 0; lane < 16; ++lane)
      if (lanes[lane]) return kind;
    return uint8_t{0};
  };
  s.holds =
      static_cast<uint8_t>(held(control, kControlBytes) | held(high, kHighBytes) | held(dollar, kDollars) |
                           held(percent, kPercents) | held(backslash, kBackslashes) | held(semicolon, kSemicolons));
  survey_bytes(p + i, n - i, s);
  return s;
}
#else
TextSurvey survey(std::string_view text) {
  TextSurvey s;
  survey_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), s);
  return s;
}
#endif

// Ctrl-Z ends a text file, and NULs that pad its last record are no text.
// NUL and other control bytes (other than tab, form feed and the line ends)
// in the first line mark a file that is not source text; further on they
// are faults of the line that holds them, if it is read at all (text after
// END is not).
void scan_text(SourceFile& f) {
  std::string_view& text = f.text;
  text = text.substr(0, text.find('\x1A'));
  const size_t padding = text.find_last_not_of('\0');
  text = text.substr(0, padding == std::string_view::npos ? 0 : padding + 1);
  for (const char c : text.substr(0, text.find('\n'))) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') {
      f.binary = true;
      break;
    }
  }
  if (f.binary) text = {};
  // The lines are counted here and found again as they are read: one starts
  // at the beginning and after each line end but the last byte.
  f.carriage_returns = text.find('\r') != std::string_view::npos;
  if (text.empty()) return;
  const TextSurvey s = survey(text);
  f.holds = s.holds;
  f.lines = 1;
  if (!f.carriage_returns) {
    f.lines += s.line_feeds - (text.back() == '\n' ? 1 : 0);
  } else {
    for (size_t i = 0; i < text.size(); ++i) {
      const bool ends = text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
      if (ends && i + 1 < text.size()) ++f.lines;
    }
  }
}

// The whole file, read in one piece into a buffer of the size the file has
// (grown if it grows while read; not cleared first, as the read fills it);
// false when it cannot be opened or a read fails.
bool read_whole_file(const std::string& path, SourceFile& f) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  FileBuffer bytes(expected + 1);  // one byte more, to see the end of file in the same read
  size_t filled = 0;
  bool ok = true;
  for (;;) {
    if (filled == bytes.size()) {
      FileBuffer more(bytes.size() * 2);
      std::memcpy(more.data(), bytes.data(), filled);
      bytes = std::move(more);
    }
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    filled += static_cast<size_t>(n);
  }
  ::close(fd);
  f.bytes = std::move(bytes);
  f.text = std::string_view(f.bytes.data(), filled);
  return ok;
}

// The words of `text` that begin with ??, the shape of LOCAL's names.
void collect_question_names(std::string_view text, std::unordered_set<std::string>& names) {
  for (size_t i = text.find("??"); i != std::string_view::npos; i = text.find("??", i)) {
    const size_t start = i;
    while (i < text.size() && is_name_char(text[i])) ++i;
    if (start == 0 || !is_name_char(text[start - 1])) names.insert(upper(text.substr(start, i - start)));
  }
}

bool is_readable_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

size_t last_component(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

int SourceSet::load(const std::string& path) {
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i]->path == path) return static_cast<int>(i);
  if (!is_readable_file(path)) return -1;
  SourceFile f;
  f.path = path;
  if (!read_whole_file(path, f)) return -1;
  scan_text(f);
  collect_question_names(f.text, question_names_);
  files_.push_back(std::make_unique<SourceFile>(std::move(f)));
  return static_cast<int>(files_.size() - 1);
}

std::string_view SourceSet::line(int file, int line) const {
  const SourceFile& f = *files_[static_cast<size_t>(file)];
  if (f.cursor_line == 0 || line < f.cursor_line) {
    f.cursor_line = 1;
    f.cursor_offset = 0;
  }
  for (; f.cursor_line < line; ++f.cursor_line) next_line(f, f.cursor_offset);
  size_t offset = f.cursor_offset;
  return next_line(f, offset);
}

int SourceSet::add_context(ContextKind kind, std::string name, const Position& at) {
  contexts_.push_back(Context{kind, std::move(name), at});
  return static_cast<int>(contexts_.size() - 1);
}

std::string find_include(const std::string& name, const std::string& including_path,
                         const std::vector<std::string>& include_dirs) {
  std::vector<std::string> candidates;
  const auto add_in = [&](const std::string& dir) {
    const std::string sep = dir.empty() || dir.back() == '/' ? "" : "/";
    candidates.push_back(dir + sep + name);
    candidates.push_back(dir + sep + lower(name));
  };
  if (!name.empty() && name[0] == '/') {
    candidates.push_back(name);
    candidates.push_back(lower(name));
  } else {
    const size_t cut = last_component(including_path);
    if (cut == 0) {
      candidates.push_back(name);
      candidates.push_back(lower(name));
    } else {
      add_in(including_path.substr(0, cut));
    }
    for (const std::string& dir : include_dirs) add_in(dir);
  }
  for (const std::string& c : candidates)
    if (is_readable_file(c)) return c;
  return "";
}

std::string replace_extension(const std::string& path, const std::string& extension) {
  const size_t start = last_component(path);
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && dot > start) return path.substr(0, dot) + extension;
  return path + extension;
}

std::string base_name(const std::string& path) {
  const std::string name = path.substr(last_component(path));
  const size_t dot = name.find_last_of('.');
  return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

}  // namespace zlas
