#include "driver/input_kind.h"

#include <cctype>

namespace zlcc {

namespace {

// The extension of the last path component, lower case, without its period;
// empty when there is none.
std::string extension_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The first statement of the text: its first word that is not blank space
// or part of a comment (';' to the end of the line).
std::string first_word(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ';') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      size_t end = i;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ';') ++end;
      return text.substr(i, end - i);
    }
  }
  return "";
}

}  // namespace

bool kind_by_name(const std::string& path, InputKind& kind) {
  const std::string ext = extension_of(path);
  if (ext == "c")
    kind = InputKind::C;
  else if (ext == "asm" || ext == "mac" || ext == "z80" || ext == "s")
    kind = InputKind::Assembly;
  else if (ext == "o")
    kind = InputKind::Object;
  else if (ext == "lib")
    kind = InputKind::Library;
  else
    return false;
  return true;
}

Dialect dialect_of(const std::string& path, const std::string& text) {
  const std::string ext = extension_of(path);
  if (ext == "s") return Dialect::Sdcc;
  const std::string word = first_word(text);
  if (word == ".module" || word == ".optsdcc" || word == ".area") return Dialect::Sdcc;
  if (ext == "z80") return Dialect::Z80;
  return Dialect::Classic;
}

std::string stem_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace zlcc
