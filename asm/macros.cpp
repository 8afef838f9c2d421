// Macro bodies, substitution and expansion.
#include "asm/macros.h"

#include <algorithm>
#include <cstdio>

#include "asm/lexer.h"

namespace zlas {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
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

const std::string* Replacements::find(std::string_view name) const {
  if (params.empty() && locals.empty()) return nullptr;
  const std::string key = upper(name);
  if (const auto p = params.find(key); p != params.end()) return &p->second;
  if (const auto l = locals.find(key); l != locals.end()) return &l->second;
  return nullptr;
}

std::string substitute(std::string_view line, const Replacements& names) {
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
      const std::string* r = names.find(name);
      joined = false;
      if (r && (!strings.in_string() || joined_before || joined_after)) {
        if (joined_before && !out.empty() && out.back() == '&') out.pop_back();
        if (out.size() + r->size() > kMaxLineLength) {
          out.append(*r, 0, kMaxLineLength + 1 - std::min(out.size(), kMaxLineLength));
          break;
        }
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

void LocalNames::start_pass(int pass) {
  next_ = 0;
  if (pass == 1) {
    made_.clear();
    counter_ = 0;
  }
}

std::string LocalNames::make(const SourceSet& sources) {
  if (next_ < made_.size()) return made_[next_++];
  std::string name;
  do {
    char digits[24];
    std::snprintf(digits, sizeof digits, "??%04llX", static_cast<unsigned long long>(counter_++));
    name = digits;
  } while (sources.writes_name(name));
  made_.push_back(name);
  ++next_;
  return name;
}

// Each iteration starts with the parameters bound to its arguments and no
// LOCAL names.
void Expansion::start_iteration() {
  names_.params.clear();
  names_.locals.clear();
  static const std::string kEmpty;
  for (size_t i = 0; i < params.size(); ++i) names_.params.emplace(params[i], i < args.size() ? args[i] : kEmpty);
  started_ = true;
}

void Expansion::add_local(const std::string& name, std::string unique) {
  if (!started_) start_iteration();
  if (names_.params.count(name) == 0) names_.locals[name] = std::move(unique);
}

bool Expansion::next_line(std::string& text, Position& at, uint64_t& steps, uint64_t limit) {
  if (iteration >= count) return false;
  while (next >= body->size()) {
    if (iteration + 1 < count && ++steps > limit) return false;
    if (++iteration >= count) return false;
    next = 0;
    if (kind == BlockKind::Irp || kind == BlockKind::Irpc) args.assign(1, items[iteration]);
    started_ = false;
  }
  if (!started_) start_iteration();
  const BodyLine& line = (*body)[next++];
  text = substitute(line.text, names_);
  at = line.at;
  at.context = context;
  return true;
}

}  // namespace zlas
