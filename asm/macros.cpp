// Macro bodies, substitution and expansion.
#include "asm/macros.h"

#include <algorithm>
#include <array>

#include "asm/characters.h"
#include "asm/lexer.h"

namespace zlas {

namespace {

// Turns recorded macro and repeat bodies back into source lines. Body::push_back cuts each line
// once into its kept text and its replaceable names, set_params marks the names that spell
// parameters, and Body::expand then only joins pieces, so set_params has to run after the lines
// are added. Expansion::next_line walks the body once per iteration and passes on the LOCAL names
// that add_local stored between calls. split_arguments cuts the argument text, and LocalNames
// makes the unique names and repeats them in a later pass.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

void NameIndex::clear() {
  entries_.clear();
  // The slots must go with the entries: find probes them whenever there are any, and old ones
  // would point at entries that are gone.
  slots_.clear();
}

int32_t NameIndex::find(std::string_view name, uint32_t hash) const {
  if (slots_.empty()) {
    for (size_t k = 0; k < entries_.size(); ++k)
      if (entries_[k].hash == hash && chars::same_word(entries_[k].name, name)) return static_cast<int32_t>(k);
    return -1;
  }
  // The size is a power of two, so the mask does the work of a modulo. Probing ends at an empty
  // slot, and one is there because add keeps the table at most half full.
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    const Entry& e = entries_[static_cast<size_t>(slots_[i] - 1)];
    if (e.hash == hash && chars::same_word(e.name, name)) return slots_[i] - 1;
  }
  return -1;
}

// Takes the first free slot from the hash on without looking for a duplicate, since add has
// already searched for the name.
void NameIndex::index(size_t entry) {
  const size_t mask = slots_.size() - 1;
  size_t i = entries_[entry].hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = static_cast<int32_t>(entry + 1);
}

size_t NameIndex::add(std::string_view name) {
  const uint32_t hash = chars::name_hash(name);
  if (const int32_t k = find(name, hash); k >= 0) return static_cast<size_t>(k);
  entries_.push_back(Entry{hash, std::string(name)});
  if (entries_.size() > kSearchedInTurn) {
    // The ninth name builds 32 slots and the seventeenth doubles them to 64. A new size changes
    // the mask, so all entries are placed again, the new one among them.
    if (entries_.size() * 2 > slots_.size()) {
      slots_.assign(std::max<size_t>(32, slots_.size() * 2), 0);
      for (size_t k = 0; k < entries_.size(); ++k) index(k);
    } else {
      index(entries_.size() - 1);
    }
  }
  return entries_.size() - 1;
}

void LocalMap::set(std::string_view name, std::string unique) {
  // The top six bits of the hash choose one of 64 marks. A clear mark proves a name absent; a set
  // one may belong to another name, so find still has to search.
  marks_ |= mark_of(chars::name_hash(name));
  const size_t k = names_.add(name);
  // add returns either an old entry or the next number, so equality means a new name and keeps
  // unique_ parallel to names_. A repeated LOCAL replaces the old value for the lines that follow.
  if (k == unique_.size()) {
    unique_.push_back(std::move(unique));
  } else {
    unique_[k] = std::move(unique);
  }
}

std::string_view strip_macro_comment(std::string_view line) {
  if (line.find(';') == std::string_view::npos) return line;
  QuoteScanner strings;
  for (size_t i = 0; i < line.size(); ++i) {
    if (strings.take(line, i)) continue;
    // The first ';' outside a string decides: in "NOP ; a ;; b" it is single, so the whole line
    // stays.
    if (line[i] == ';') {
      return i + 1 < line.size() && line[i + 1] == ';' ? line.substr(0, i) : line;
    }
  }
  return line;
}

void Body::push_back(BodyLine line) {
  if (lines_.empty()) {  // most bodies are short: room for them at once
    lines_.reserve(4);
    names_.reserve(8);
  }
  const std::string_view text = strip_macro_comment(line.text);
  Cut cut;
  cut.length = static_cast<uint32_t>(text.size());
  cut.first_name = static_cast<uint32_t>(names_.size());
  QuoteScanner strings;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Text after a single ';' stays within cut.length, but its names are not recorded, so it is
    // copied unchanged.
    if (c == ';' && !strings.in_string()) break;
    if (is_name_start(c) && c != '.' && (i == 0 || !is_name_char(text[i - 1]))) {
      size_t j = i;
      while (j < text.size() && is_name_char(text[j])) ++j;
      Name n;
      n.begin = static_cast<uint32_t>(i);
      n.end = static_cast<uint32_t>(j);
      n.hash = chars::name_hash(text.substr(i, j - i));
      n.in_string = strings.in_string();
      n.joined_before = i > 0 && text[i - 1] == '&';
      n.joined_after = j < text.size() && text[j] == '&';
      // A name in a string with no '&' beside it is dropped here, so expand need not test for
      // strings.
      if (!n.in_string || n.joined_before || n.joined_after) names_.push_back(n);
      i = j;
      continue;
    }
    strings.take(text, i);
    ++i;
  }
  cut.end_name = static_cast<uint32_t>(names_.size());
  // The cut holds offsets, not views, so it survives the move of the text; `text` must not be used
  // after it.
  lines_.push_back(Line{std::move(line), cut});
}

void Body::clear() {
  lines_.clear();
  names_.clear();
  param_names_.clear();
  param_at_.clear();
}

void Body::set_params(const std::vector<std::string>& params) {
  param_names_.clear();
  param_at_.clear();
  // add returns the next number only for a new name, so parameters A, B, A give positions 0 and 1,
  // and A keeps meaning the first argument.
  for (size_t p = 0; p < params.size(); ++p)
    if (param_names_.add(params[p]) == param_at_.size()) param_at_.push_back(static_cast<int32_t>(p));
  if (param_names_.empty()) return;
  for (Line& l : lines_) {
    for (uint32_t k = l.cut.first_name; k < l.cut.end_name; ++k) {
      Name& n = names_[k];
      n.param = param(std::string_view(l.line.text).substr(n.begin, n.end - n.begin), n.hash);
      if (n.param >= 0) l.cut.has_params = true;
    }
  }
}

// A name joined by `&` takes the `&` with it: the one after it is skipped,
// the one before it is the last character written, which may also be the
// last of the name replaced just before.
void Body::expand(size_t i, std::span<const std::string> args, const LocalMap& locals, std::string& out) const {
  const std::string& text = lines_[i].line.text;
  const Cut& cut = lines_[i].cut;
  if (!cut.has_params && locals.empty()) {
    out.assign(text.data(), cut.length);
    return;
  }
  out.clear();
  size_t from = 0;
  for (uint32_t k = cut.first_name; k < cut.end_name; ++k) {
    const Name& n = names_[k];
    std::string_view r;  // what replaces the name: a parameter without an argument, nothing
    // Parameters are tried before LOCAL names, so a parameter wins.
    if (n.param >= 0) {
      if (static_cast<size_t>(n.param) < args.size()) r = args[static_cast<size_t>(n.param)];
    } else if (const std::string* local =
                   locals.empty() ? nullptr
                                  : locals.find(std::string_view(text).substr(n.begin, n.end - n.begin), n.hash)) {
      r = *local;
    } else {
      // `from` stays where it is, so this name goes out with the next run of plain text.
      continue;
    }
    out.append(text.data() + from, n.begin - from);
    // In "LAB&N&X" with N as 5 and X as 7, the '&' before N is popped here and the one after it is
    // skipped by `from`. At X the output ends in 5, so nothing is popped, and the result is LAB57.
    if (n.joined_before && !out.empty() && out.back() == '&') out.pop_back();
    if (out.size() + r.size() > kMaxLineLength) {
      // With 65530 characters out and 20 to add, 7 are taken, which makes 65537, one past the
      // limit; the rest of the line is dropped.
      out.append(r.substr(0, kMaxLineLength + 1 - std::min(out.size(), kMaxLineLength)));
      return;
    }
    out.append(r);
    from = n.joined_after ? n.end + 1 : n.end;
  }
  // push_back looks for '&' only in the stripped text, so `from` cannot pass cut.length and the
  // subtraction cannot wrap.
  out.append(text.data() + from, cut.length - from);
}

namespace {

// The characters that make an argument list more than text cut at commas.
constexpr std::array<bool, 256> kListMarks = [] {
  std::array<bool, 256> marks{};
  for (const char c : std::string_view("<>'\";()")) marks[static_cast<unsigned char>(c)] = true;
  return marks;
}();

}  // namespace

// A list of none of the characters that mark brackets, strings, parentheses
// or a comment is its runs between commas, trimmed. In any other, the
// argument in hand is `current` and then the characters from `start` on,
// taken in runs between the characters that go.
std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> args;
  text = trim(text);
  // Blank text gives no arguments, while "A," gives two, the second empty.
  if (text.empty()) return args;
  args.reserve(4);  // most lists are short: room for them at once
  size_t run = 0;
  for (size_t i = 0;; ++i) {
    if (i == text.size()) {
      args.emplace_back(trim(text.substr(run)));
      return args;
    }
    if (kListMarks[static_cast<unsigned char>(text[i])]) break;
    if (text[i] == ',') {
      args.emplace_back(trim(text.substr(run, i - run)));
      run = i + 1;
    }
  }
  // A mark was met, so the cuts made so far are dropped and the list is read again from its start.
  args.clear();
  std::string current;
  size_t start = 0;
  int angle = 0, paren = 0;
  QuoteScanner strings;
  bool bracketed = false;  // the argument was written <...>
  const auto drop = [&](size_t i) {
    current.append(text.substr(start, i - start));
    start = i + 1;
  };
  const auto finish = [&](size_t i) {
    if (current.empty()) {  // nothing went from it: the argument is the run as written
      args.emplace_back(trim(text.substr(start, i - start)));
      start = i + 1;
    } else {
      drop(i);
      args.emplace_back(trim(current));
      current.clear();
    }
    bracketed = false;
  };
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (strings.in_string()) {
      strings.take(text, i);
      continue;
    }
    if (c == ';') break;
    switch (c) {
      case '<':
        // Only a '<' that begins an argument is taken off. Later ones are text but still shield
        // commas: "<<X>,Y>" gives the one argument "<X>,Y", and "A<B,C>" stays whole.
        if (angle++ == 0 && trim(current).empty() && trim(text.substr(start, i - start)).empty()) {
          bracketed = true;
          current.clear();
          start = i + 1;
        }
        break;
      case '>':
        if (angle > 0 && --angle == 0 && bracketed) drop(i);
        break;
      case '\'':
      case '"':
        // Inside <...> too, so that a '>' in a string stays text; a lone quote there is text.
        if (QuoteScanner::opens(text, i) && (angle == 0 || text.find(c, i + 1) != std::string_view::npos))
          strings.take(text, i);
        break;
      case '(':
        // Inside angle brackets commas are shielded already, so parentheses are not counted there.
        if (angle == 0) ++paren;
        break;
      case ')':
        if (angle == 0 && paren > 0) --paren;
        break;
      case ',':
        if (angle == 0 && paren == 0) finish(i);
        break;
      default: break;
    }
  }
  finish(i);
  return args;
}

void LocalNames::start_pass(int pass) {
  next_ = 0;
  // Other passes only rewind, so make hands out the first pass's names again; this holds as long
  // as LOCAL names are asked for in the same order.
  if (pass == 1) {
    made_.clear();
    counter_ = 0;
  }
}

std::string LocalNames::make(const SourceSet& sources) {
  if (next_ < made_.size()) return made_[next_++];
  std::string name;
  do {
    // ?? and the count in upper-case hex, at least four digits.
    static constexpr char kHex[] = "0123456789ABCDEF";
    char digits[2 + 16];
    size_t n = sizeof digits;
    uint64_t v = counter_++;
    do {
      digits[--n] = kHex[v & 15];
      v >>= 4;
    } while (v != 0 || sizeof digits - n < 4);
    digits[--n] = '?';
    digits[--n] = '?';
    name.assign(digits + n, sizeof digits - n);
  } while (sources.writes_name(name));
  made_.push_back(name);
  ++next_;
  return name;
}

void Expansion::add_local(const std::string& name, std::string unique) {
  if (!body->is_param(name)) locals_.set(name, std::move(unique));
}

bool Expansion::next_line(std::string& text, Position& at, uint64_t& steps, uint64_t limit) {
  if (iteration >= count) return false;
  // A loop rather than a test, because an empty body has no line in any iteration; the step count
  // bounds that walk too.
  while (next >= body->size()) {
    // Only a move to a further iteration is counted here: a count of 3 adds two steps. Stopping at
    // the limit leaves `iteration` below `count`.
    if (iteration + 1 < count && ++steps > limit) return false;
    if (++iteration >= count) return false;
    next = 0;
    locals_.clear();
  }
  // IRP and IRPC bodies see the current item as their only argument, so `items` must hold at least
  // `count` entries.
  const std::span<const std::string> arguments = kind == BlockKind::Irp || kind == BlockKind::Irpc
                                                     ? std::span<const std::string>(&items[iteration], 1)
                                                     : std::span<const std::string>(args);
  const size_t line = next++;
  body->expand(line, arguments, locals_, text);
  at = (*body)[line].at;
  // The position is that of the body line as written; the context is replaced by this expansion's
  // own.
  at.context = context;
  return true;
}

}  // namespace zlas
