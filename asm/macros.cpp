// Macro bodies, substitution and expansion.
#include "asm/macros.h"

#include "asm/lexer.h"

namespace zlas {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

const std::string* replacement(std::string_view name, const std::vector<std::string>& params,
                               const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& locals) {
  static const std::string kEmpty;
  for (size_t i = 0; i < params.size(); ++i)
    if (equals_upper(name, params[i])) return i < args.size() ? &args[i] : &kEmpty;
  for (const auto& [local, unique] : locals)
    if (equals_upper(name, local)) return &unique;
  return nullptr;
}

}  // namespace

std::string_view strip_macro_comment(std::string_view line) {
  QuoteScanner strings;
  for (size_t i = 0; i < line.size(); ++i) {
    if (strings.take(line, i)) continue;
    if (line[i] == ';') {
      return i + 1 < line.size() && line[i + 1] == ';' ? line.substr(0, i) : line;
    }
  }
  return line;
}

std::string substitute(std::string_view line, const std::vector<std::string>& params,
                       const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& locals) {
  line = strip_macro_comment(line);
  std::string out;
  out.reserve(line.size() + 16);
  QuoteScanner strings;
  size_t i = 0;
  bool joined = false;  // the last name was replaced and its `&` dropped
  while (i < line.size()) {
    const char c = line[i];
    if (c == ';' && !strings.in_string()) {
      out.append(line.substr(i));
      break;
    }
    if (is_name_start(c) && c != '.' && (i == 0 || !is_name_char(line[i - 1]))) {
      size_t j = i;
      while (j < line.size() && is_name_char(line[j])) ++j;
      const std::string_view name = line.substr(i, j - i);
      const bool joined_before = (!out.empty() && out.back() == '&') || joined;
      const bool joined_after = j < line.size() && line[j] == '&';
      const std::string* r = replacement(name, params, args, locals);
      joined = false;
      if (r && (!strings.in_string() || joined_before || joined_after)) {
        if (joined_before && !out.empty() && out.back() == '&') out.pop_back();
        out += *r;
        i = joined_after ? j + 1 : j;
        joined = joined_after;
      } else {
        out.append(name);
        i = j;
      }
      continue;
    }
    strings.take(line, i);
    joined = false;
    out += c;
    ++i;
  }
  return out;
}

std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> args;
  text = trim(text);
  if (text.empty()) return args;
  std::string current;
  int angle = 0, paren = 0;
  QuoteScanner strings;
  bool bracketed = false;  // the argument was written <...>
  const auto finish = [&]() {
    std::string_view a = trim(current);
    args.emplace_back(a);
    current.clear();
    bracketed = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (strings.in_string()) {
      current += c;
      strings.take(text, i);
      continue;
    }
    if (c == ';') break;
    if (c == '<') {
      if (angle++ == 0 && trim(current).empty()) {
        bracketed = true;
        current.clear();
        continue;
      }
    } else if (c == '>' && angle > 0) {
      if (--angle == 0 && bracketed) continue;
    } else if (QuoteScanner::opens(text, i) && (angle == 0 || text.find(c, i + 1) != std::string_view::npos)) {
      strings.take(text, i);  // inside <...> too, so that a '>' in a string stays text; a lone quote there is text
    } else if (angle == 0 && c == '(') {
      ++paren;
    } else if (angle == 0 && c == ')' && paren > 0) {
      --paren;
    } else if (angle == 0 && paren == 0 && c == ',') {
      finish();
      continue;
    }
    current += c;
  }
  finish();
  return args;
}

bool Expansion::next_line(std::string& text, Position& at) {
  if (iteration >= count) return false;
  while (next >= body->size()) {
    if (++iteration >= count) return false;
    next = 0;
    if (kind == BlockKind::Irp || kind == BlockKind::Irpc) args.assign(1, items[iteration]);
  }
  const BodyLine& line = (*body)[next++];
  text = substitute(line.text, params, args, locals);
  at = line.at;
  at.context = context;
  return true;
}

}  // namespace zlas
