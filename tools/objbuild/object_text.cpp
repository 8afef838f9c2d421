// Text description -> object file or library, through the builder API.
#include "tools/objbuild/object_text.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace objbuild {

namespace {

// Turns a line-based text description into the bytes of one object file or one library by driving
// the builder API. compile splits the text into lines, tokenizes them and sorts them into
// per-module statement lists, library directory operations and settings for the whole file.
// Nothing is built until all the text has been read, so a line may refer to a module or symbol
// described further down. A ModuleCompiler then replays each module's lines into a Module, and the
// results go to object_file or to a Library. Errors travel upward as an optional Failure, where an
// empty optional means success.
struct Token {
  std::string text;
  // Keeps a quoted word apart from the same bare word: "none" in quotes is a name for the names
  // statement, and a quoted number is refused by number_at.
  bool quoted = false;
};

// One source line after tokenizing. Blank and comment-only lines are dropped by compile, so a
// stored Line has at least one token and tokens[0] can be read without a check.
struct Line {
  int number = 0;
  std::vector<Token> tokens;
};

// Failure of one line; compilation stops at the first.
struct Failure {
  // Counted from 1, since compile increments its counter before tokenizing each line.
  int line = 0;
  std::string message;
};

// Newline is absent because compile has already split the text there; '\r' is included so that
// files with CRLF line ends read the same.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Returns -1 for a character that is not a hex digit, so callers must test the sign before using
// the result.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits one line into parentheses, quoted strings and bare words. A parenthesis, quote or comment
// character ends a bare word without needing a space, so (add 1 2) gives five tokens: "(", "add",
// "1", "2" and ")".
std::optional<Failure> tokenize(const std::string& text, int number, Line& line) {
  line.number = number;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (is_space(c)) {
      ++i;
    } else if (c == ';' || c == '#') {
      // The rest of the line is a comment. Inside a quoted string this test is not reached, so ';'
      // and '#' are ordinary characters there.
      break;
    } else if (c == '(' || c == ')') {
      line.tokens.push_back(Token{std::string(1, c), false});
      ++i;
    } else if (c == '"') {
      Token t{"", true};
      ++i;
      // Tells a string that met its closing quote from one that ran into the end of the line;
      // strings cannot span lines.
      bool closed = false;
      while (i < text.size()) {
        char d = text[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          t.text.push_back(d);
          continue;
        }
        // A backslash as the last character leaves closed false, so the line is reported as an
        // unterminated string.
        if (i >= text.size()) break;
        d = text[i++];
        switch (d) {
          case 'n': t.text.push_back('\n'); break;
          case 'r': t.text.push_back('\r'); break;
          case 't': t.text.push_back('\t'); break;
          case '0': t.text.push_back('\0'); break;
          case 'x': {
            // Both digits are bounds-checked separately, so a line ending in the middle of the
            // escape gives -1 instead of reading past the text. For \x41, hi is 4 and lo is 1,
            // which makes 65.
            const int hi = i < text.size() ? hex_digit(text[i]) : -1;
            const int lo = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            if (hi < 0 || lo < 0) return Failure{number, "\\x needs two hex digits"};
            t.text.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            break;
          }
          // Any other escaped character stands for itself, which is how a quote or a backslash
          // gets into a string.
          default: t.text.push_back(d); break;
        }
      }
      if (!closed) return Failure{number, "unterminated string"};
      line.tokens.push_back(t);
    } else {
      Token t;
      while (i < text.size() && !is_space(text[i]) && text[i] != '(' && text[i] != ')' && text[i] != ';' &&
             text[i] != '#' && text[i] != '"')
        t.text.push_back(text[i++]);
      line.tokens.push_back(t);
    }
  }
  return std::nullopt;
}

// A number: decimal or 0x hex, optionally negative; -32768..65535, kept as
// its 16-bit pattern.
std::optional<uint16_t> parse_number(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  // The sign is consumed here for both cases, but only a minus is remembered.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  unsigned base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Rejects text with no digits left, such as an empty string, a lone sign or a bare 0x.
  if (i >= s.size()) return std::nullopt;
  uint32_t v = 0;
  for (; i < s.size(); ++i) {
    const int d = hex_digit(s[i]);
    // hex_digit accepts a to f in both bases, so the comparison with base is what refuses 1F
    // without its 0x prefix.
    if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
    v = v * base + static_cast<uint32_t>(d);
    // Checked after each digit, so v is at most 0xFFFF before the next multiplication and the
    // 32-bit arithmetic cannot wrap, however long the text is.
    if (v > 0xFFFF) return std::nullopt;
  }
  if (negative) {
    if (v > 0x8000) return std::nullopt;
    // Two's complement in 16 bits: -2 becomes 0x10000 - 2 = 0xFFFE, and -32768 becomes 0x8000. The
    // mask matters for -0, where 0x10000 has to fold back to 0.
    v = (0x10000 - v) & 0xFFFF;
  }
  return static_cast<uint16_t>(v);
}

// Decides between number and name by the first characters alone; the full check is left to
// parse_number. A sign counts only with a digit behind it, so "-5" is a number and "-x" is a name.
bool starts_number(const std::string& s) {
  if (s.empty()) return false;
  const char c = s[0];
  return (c >= '0' && c <= '9') || ((c == '-' || c == '+') && s.size() > 1 && s[1] >= '0' && s[1] <= '9');
}

// Accepts a type word or its numeric value. The limit of 0xFF also refuses negative numbers, since
// -1 arrives here as 0xFFFF.
std::optional<uint8_t> parse_type(const std::string& s) {
  static const std::map<std::string, uint8_t> words = {{"abs", ABS},       {"code", CODE}, {"data", DATA},
                                                       {"common", COMMON}, {"rel", REL},   {"root", ROOT},
                                                       {"extern", EXTERN}, {"weak", WEAK}, {"udata", UDATA}};
  const auto it = words.find(s);
  if (it != words.end()) return it->second;
  const auto n = parse_number(s);
  if (n && *n <= 0xFF) return static_cast<uint8_t>(*n);
  return std::nullopt;
}

// Literal bytes: quoted strings and runs of hex digit pairs (an optional 0x
// in front of a run is allowed). Returns the error text on failure.
std::optional<std::string> parse_bytes(const Line& l, size_t i, size_t end, Bytes& out) {
  for (; i < end; ++i) {
    const Token& t = l.tokens[i];
    if (t.quoted) {
      out.insert(out.end(), t.text.begin(), t.text.end());
      continue;
    }
    std::string s = t.text;
    // The prefix goes only when something follows it; a bare 0x keeps its 'x' and fails the digit
    // test below. 0x0102 and 0102 both give the bytes 01 02.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
    if (s.empty() || s.size() % 2 != 0) return "bad hex bytes '" + t.text + "'";
    for (size_t k = 0; k < s.size(); k += 2) {
      const int hi = hex_digit(s[k]), lo = hex_digit(s[k + 1]);
      if (hi < 0 || lo < 0) return "bad hex bytes '" + t.text + "'";
      out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
  }
  return std::nullopt;
}

// The raw statements of one module, collected while reading and compiled once the whole text is
// known.
struct ModuleText {
  std::string name;
  int line = 0;
  std::vector<Line> lines;
  // Separates "names none", which leaves the list empty on purpose, from a module without a names
  // statement, which falls back to the names it defines.
  bool names_given = false;
  std::vector<std::string> names;
};

// One directory action of a library, kept in source order and replayed after the modules are
// added. ADD uses module, ENTRY_FOR uses module_name and name, RAW_ENTRY uses name and block, and
// BREAK needs none of these.
struct LibOp {
  enum Kind { ADD, ENTRY_FOR, RAW_ENTRY, BREAK } kind;
  int line = 0;
  // An index into the module list rather than a pointer, because that vector may reallocate while
  // further modules are read.
  size_t module = 0;
  std::string module_name;
  std::string name;
  uint16_t block = 0;
};

// Compiles the lines of one module.
class ModuleCompiler {
 public:
  // Keeps a reference to the ModuleText, so the text must outlive the compiler.
  explicit ModuleCompiler(const ModuleText& text) : text_(text), module_(text.name) {}

  // Makes three passes over the same lines: number the symbols, emit the symbol and value records,
  // then emit the remaining statements. Intended to be called once, since module_ and
  // symbol_index_ accumulate.
  std::optional<Failure> run() {
    // Record numbers first, so that items and bases may name symbols
    // declared further down.
    uint16_t next = 0;
    for (const Line& l : text_.lines) {
      const std::string& kw = l.tokens[0].text;
      if (kw == "global" || kw == "local" || kw == "extern" || kw == "symbol") {
        // Builds the Failure directly because line_ is still null in this pass and fail would
        // dereference it.
        if (l.tokens.size() < 2) return Failure{l.number, kw + " needs a name"};
        // A repeated name keeps its first number, yet the counter still advances because the
        // repeat is a record of its own. With global a, extern a, global b, the name a means 0 and
        // b means 2. Value lines take no number.
        symbol_index_.emplace(l.tokens[1].text, next++);
      }
    }
    for (const Line& l : text_.lines) {
      // fail reads the line number through this pointer, so it has to be set before any helper
      // runs.
      line_ = &l;
      const std::string& kw = l.tokens[0].text;
      if (kw == "global" || kw == "local" || kw == "extern" || kw == "symbol" || kw == "value") {
        if (auto f = record(l)) return f;
      }
    }
    for (const Line& l : text_.lines) {
      line_ = &l;
      const std::string& kw = l.tokens[0].text;
      // These were handled by the previous pass; without the skip, statement would reject them as
      // unknown.
      if (kw == "global" || kw == "local" || kw == "extern" || kw == "symbol" || kw == "value") continue;
      if (auto f = statement(l)) return f;
    }
    return std::nullopt;
  }

  const Module& module() const { return module_; }

 private:
  Failure fail(const std::string& message) const { return Failure{line_->number, message}; }

  // Reads token i as a 16-bit number. The parameter what names the expected thing in the error
  // text, and out is untouched on failure.
  std::optional<Failure> number_at(const Line& l, size_t i, uint16_t& out, const char* what) const {
    if (i >= l.tokens.size()) return fail(std::string("missing ") + what);
    const auto n = l.tokens[i].quoted ? std::nullopt : parse_number(l.tokens[i].text);
    if (!n) return fail(std::string("bad ") + what + " '" + l.tokens[i].text + "'");
    out = *n;
    return std::nullopt;
  }

  // Each statement calls this with the index of its first unused token, so surplus arguments
  // become errors instead of being ignored.
  std::optional<Failure> no_more(const Line& l, size_t i) const {
    if (i < l.tokens.size()) return fail("unexpected '" + l.tokens[i].text + "'");
    return std::nullopt;
  }

  // A symbol reference: a record number or a symbol name of this module.
  std::optional<Failure> symbol_ref(const std::string& s, uint16_t& out) const {
    if (starts_number(s)) {
      // Numbers are not compared with the symbols this module declares, so a description can refer
      // to a record number it does not define.
      const auto n = parse_number(s);
      if (!n) return fail("bad symbol number '" + s + "'");
      out = *n;
      return std::nullopt;
    }
    const auto it = symbol_index_.find(s);
    if (it == symbol_index_.end()) return fail("no symbol '" + s + "' in module " + text_.name);
    out = it->second;
    return std::nullopt;
  }

  // Stricter than symbol_ref because operands and data-at encode the index in 12 bits, whereas the
  // base of a record is passed on as a full 16-bit value.
  std::optional<Failure> index_ref(const std::string& s, uint16_t& out) const {
    if (auto f = symbol_ref(s, out)) return f;
    if (out >= 4096) return fail("index " + s + " is beyond the 12-bit forms (0..4095)");
    return std::nullopt;
  }

  // Optional "base REF" and "flags N" behind a record.
  std::optional<Failure> record_tail(const Line& l, size_t i, uint16_t& base, uint8_t* flags) const {
    while (i < l.tokens.size()) {
      const std::string& k = l.tokens[i].text;
      if (k == "base" && i + 1 < l.tokens.size()) {
        if (auto f = symbol_ref(l.tokens[i + 1].text, base)) return f;
        i += 2;
      } else if (k == "flags" && flags && i + 1 < l.tokens.size()) {
        uint16_t v = 0;
        if (auto f = number_at(l, i + 1, v, "flags")) return f;
        if (v > 0xFF) return fail("flags must fit in a byte");
        *flags = static_cast<uint8_t>(v);
        i += 2;
      } else {
        return fail("unexpected '" + k + "'");
      }
    }
    return std::nullopt;
  }

  std::optional<Failure> type_at(const Line& l, size_t i, uint8_t& out) const {
    if (i >= l.tokens.size()) return fail("missing symbol type");
    const auto t = parse_type(l.tokens[i].text);
    if (!t) return fail("unknown symbol type '" + l.tokens[i].text + "'");
    out = *t;
    return std::nullopt;
  }

  // Emits one record line. It visits symbol lines in the same order as the numbering pass, so a
  // new kind of symbol record has to be added to the keyword tests in run as well as here.
  std::optional<Failure> record(const Line& l) {
    const std::string& kw = l.tokens[0].text;
    uint8_t type = 0;
    uint16_t value = 0, base = 0;
    if (kw == "extern") {
      // The size is optional and stays 0 when left out.
      if (l.tokens.size() > 2) {
        if (auto f = number_at(l, 2, value, "size")) return f;
      }
      if (auto f = no_more(l, 3)) return f;
      module_.external(l.tokens[1].text, value);
    } else if (kw == "global" || kw == "local") {
      if (auto f = type_at(l, 2, type)) return f;
      if (auto f = number_at(l, 3, value, "value")) return f;
      if (auto f = record_tail(l, 4, base, nullptr)) return f;
      if (kw == "global")
        module_.global(l.tokens[1].text, type, value, base);
      else
        module_.local(l.tokens[1].text, type, value, base);
    } else if (kw == "symbol") {
      uint16_t flags = 0;
      if (auto f = type_at(l, 2, type)) return f;
      if (auto f = number_at(l, 3, flags, "flags")) return f;
      if (flags > 0xFF) return fail("flags must fit in a byte");
      if (auto f = number_at(l, 4, value, "value")) return f;
      if (auto f = record_tail(l, 5, base, nullptr)) return f;
      const std::string& n = l.tokens[1].text;
      // The name is handed over as raw bytes, so it may hold zero bytes or others written with
      // escapes.
      module_.symbol_record(type, static_cast<uint8_t>(flags), value, base, Bytes(n.begin(), n.end()));
    } else {  // value
      uint8_t flags = 0;
      if (auto f = type_at(l, 1, type)) return f;
      if (auto f = number_at(l, 2, value, "value")) return f;
      if (auto f = record_tail(l, 3, base, &flags)) return f;
      module_.value_record(type, value, base, flags);
    }
    return std::nullopt;
  }

  // Adds the current line number to an error from parse_bytes, which lies outside the class and
  // returns text only.
  std::optional<Failure> byte_list(const Line& l, size_t i, size_t end, Bytes& out) const {
    if (auto e = parse_bytes(l, i, end, out)) return fail(*e);
    return std::nullopt;
  }

  // NAME, NAME+K or NAME-K: splits at the first sign after the first character.
  static void split_offset(const std::string& s, std::string& base, std::optional<std::string>& offset) {
    // Starting at 1 lets a name begin with a sign.
    for (size_t k = 1; k < s.size(); ++k) {
      if (s[k] == '+' || s[k] == '-') {
        base = s.substr(0, k);
        // The plus is dropped but the minus stays with the number, so parse_number yields the
        // negative pattern: buf+4 gives "4", and buf-2 gives "-2", which becomes 0xFFFE.
        offset = s[k] == '+' ? s.substr(k + 1) : s.substr(k);
        return;
      }
    }
    base = s;
    offset.reset();
  }

  std::optional<Failure> offset_value(const std::optional<std::string>& text, uint16_t& out) const {
    // A missing offset counts as 0 and succeeds; symbol_operand still looks at the optional itself
    // to choose the form without an addend.
    out = 0;
    if (!text) return std::nullopt;
    const auto n = parse_number(*text);
    if (!n) return fail("bad offset '" + *text + "'");
    out = *n;
    return std::nullopt;
  }

  std::optional<Failure> symbol_operand(const std::string& ref, Bytes& out) const {
    std::string base;
    std::optional<std::string> offset;
    // Splitting comes before the lookup, so a record number can carry an offset too: "sym 5+2"
    // means symbol 5 plus 2.
    split_offset(ref, base, offset);
    uint16_t n = 0, w = 0;
    if (auto f = index_ref(base, n)) return f;
    if (auto f = offset_value(offset, w)) return f;
    out = offset ? op::symbol_plus(n, w) : op::symbol(n);
    return std::nullopt;
  }

  // Parses one operand starting at token i and leaves i just behind it, which lets expression read
  // operands one after the other. The order of the tests sets the priority: reserved words, then
  // numbers, then segment names, and last symbol names.
  std::optional<Failure> operand(const Line& l, size_t& i, Bytes& out) const {
    if (i >= l.tokens.size()) return fail("missing operand");
    const Token& t = l.tokens[i++];
    if (t.quoted) return fail("a string is not an operand");
    const std::string& s = t.text;
    if (s == "(") return expression(l, i, out);
    if (s == ")") return fail("unexpected ')'");
    if (s == "const" || s == "word" || s == "value") {
      uint16_t v = 0;
      // The index is advanced in the call itself, so i already points behind the number when the
      // function returns.
      if (auto f = number_at(l, i++, v, s == "value" ? "value slot" : "number")) return f;
      if (s == "value" && v >= 4096) return fail("value slot beyond the 12-bit form (0..4095)");
      out = s == "const" ? op::constant(v) : s == "word" ? op::word(v) : op::value(v);
      return std::nullopt;
    }
    if (s == "zero") {
      out = op::zero();
      return std::nullopt;
    }
    // An explicit sym skips the tests for reserved words and numbers, so a symbol named code or
    // zero, or one given by record number, can still be used as an operand.
    if (s == "sym") {
      if (i >= l.tokens.size()) return fail("sym needs a symbol");
      return symbol_operand(l.tokens[i++].text, out);
    }
    // Tested before the offset split, so a bare 5 is a constant and 5+2 is refused as a bad
    // number.
    if (starts_number(s)) {
      const auto v = parse_number(s);
      if (!v) return fail("bad number '" + s + "'");
      out = op::constant(*v);
      return std::nullopt;
    }
    std::string base;
    std::optional<std::string> offset;
    split_offset(s, base, offset);
    // Segment words win over symbols of the same name. data+0x10 passes 16 to op::data, and a
    // plain data passes 0.
    if (base == "code" || base == "data" || base == "udata") {
      uint16_t off = 0;
      if (auto f = offset_value(offset, off)) return f;
      out = base == "code" ? op::code(off) : base == "data" ? op::data(off) : op::udata(off);
      return std::nullopt;
    }
    return symbol_operand(s, out);
  }

  // Entered with i just behind the opening parenthesis, and leaves it behind the matching closing
  // one. In (add (mul 2 3) 4), the first operand call recurses and consumes "(mul 2 3)" whole, so
  // the second starts at 4.
  std::optional<Failure> expression(const Line& l, size_t& i, Bytes& out) const {
    static const std::map<std::string, uint8_t> binary = {
        {"add", op::ADD}, {"sub", op::SUB}, {"mul", op::MUL}, {"div", op::DIV}, {"mod", op::MOD},
        {"and", op::AND}, {"or", op::OR},   {"xor", op::XOR}, {"shr", op::SHR}, {"shl", op::SHL}};
    static const std::map<std::string, uint8_t> unary = {
        {"not", op::NOT}, {"neg", op::NEG}, {"high", op::HIGH}, {"low", op::LOW}};
    if (i >= l.tokens.size()) return fail("unterminated expression");
    const std::string name = l.tokens[i++].text;
    if (name == "raw") {
      // Finds the end of the byte run first, because byte_list needs a fixed range. A quoted ")"
      // is data and does not close it.
      size_t close = i;
      while (close < l.tokens.size() && !(l.tokens[close].text == ")" && !l.tokens[close].quoted)) ++close;
      if (close >= l.tokens.size()) return fail("unterminated (raw ...)");
      if (auto f = byte_list(l, i, close, out)) return f;
      i = close + 1;
      return std::nullopt;
    }
    uint8_t code = 0;
    if (name == "op") {
      uint16_t v = 0;
      if (auto f = number_at(l, i++, v, "operator number")) return f;
      // Operators given by number are limited to four bits, which includes numbers without a word
      // in the tables above.
      if (v > 15) return fail("operator number must be 0..15");
      code = static_cast<uint8_t>(v);
    } else if (binary.count(name)) {
      code = binary.at(name);
    } else if (unary.count(name)) {
      code = unary.at(name);
    } else {
      return fail("unknown operator '" + name + "'");
    }
    Bytes a, b;
    if (auto f = operand(l, i, a)) return f;
    // The operator number alone decides how many operands are read: up to 10 takes two, 11 to 15
    // takes one. The same test picks the encoder below, so the two must stay in step.
    if (code <= 10) {
      if (auto f = operand(l, i, b)) return f;
    }
    if (i >= l.tokens.size() || l.tokens[i].text != ")") return fail("expected ')' after (" + name + " ...");
    ++i;
    out = code <= 10 ? op::expr(code, a, b) : op::expr1(code, a);
    return std::nullopt;
  }

  // Handles the lines that are not symbol or value records. Arguments are parsed and checked
  // before the Module is touched, so a rejected line adds nothing to it.
  std::optional<Failure> statement(const Line& l) {
    const std::string& kw = l.tokens[0].text;
    // Maps keywords to builder methods that share a signature. A new statement of the same shape
    // needs just a table entry, as the branches below do the parsing for the whole group.
    static const std::map<std::string, Module& (Module::*)(const Bytes&)> operand_items = {
        {"word", &Module::word},
        {"byte", &Module::byte},
        {"branch", &Module::branch},
        {"relword", &Module::relword},
        {"entry", &Module::entry}};
    static const std::map<std::string, Module& (Module::*)()> plain_items = {{"call", &Module::call},
                                                                             {"to-code", &Module::to_code},
                                                                             {"to-data", &Module::to_data},
                                                                             {"filler", &Module::filler}};
    static const std::map<std::string, Module& (Module::*)(uint16_t)> header_fields = {
        {"code-size", &Module::code_size},
        {"data-size", &Module::data_size},
        {"udata-size", &Module::udata_size},
        {"magic", &Module::magic},
        {"length", &Module::module_length},
        {"pad", &Module::pad_to},
        {"symbol-offset", &Module::override_symbol_offset},
        {"value-offset", &Module::override_value_offset},
        {"value-end", &Module::override_value_end}};

    if (kw == "bytes" || kw == "raw") {
      Bytes b;
      if (auto f = byte_list(l, 1, l.tokens.size(), b)) return f;
      // Reached for a statement without arguments and also for one made up of empty strings.
      if (b.empty()) return fail(kw + " needs at least one byte");
      if (kw == "bytes")
        module_.bytes(b);
      else
        module_.raw(b);
    } else if (operand_items.count(kw)) {
      size_t i = 1;
      Bytes b;
      if (auto f = operand(l, i, b)) return f;
      if (auto f = no_more(l, i)) return f;
      (module_.*operand_items.at(kw))(b);
    } else if (plain_items.count(kw)) {
      if (auto f = no_more(l, 1)) return f;
      (module_.*plain_items.at(kw))();
    } else if (header_fields.count(kw)) {
      uint16_t v = 0;
      if (auto f = number_at(l, 1, v, "number")) return f;
      if (auto f = no_more(l, 2)) return f;
      (module_.*header_fields.at(kw))(v);
    } else if (kw == "gap") {
      uint16_t v = 0;
      if (auto f = number_at(l, 1, v, "byte count")) return f;
      if (auto f = no_more(l, 2)) return f;
      module_.gap(v);
    } else if (kw == "data-at") {
      if (l.tokens.size() < 2) return fail("data-at needs a symbol");
      uint16_t n = 0;
      // The symbol is resolved to its number here, which works for later declarations because run
      // has filled the index already.
      if (auto f = index_ref(l.tokens[1].text, n)) return f;
      if (auto f = no_more(l, 2)) return f;
      module_.data_at(n);
    } else if (kw == "end") {
      Bytes b;
      if (auto f = byte_list(l, 1, l.tokens.size(), b)) return f;
      if (b.size() > 1) return fail("end takes at most one byte");
      // The byte is optional and defaults to zero; "end 01" passes 1.
      module_.end(b.empty() ? 0x00 : b[0]);
    } else if (kw == "symbols-first") {
      if (auto f = no_more(l, 1)) return f;
      module_.symbols_first();
    } else {
      return fail("unknown statement '" + kw + "'");
    }
    return std::nullopt;
  }

  const ModuleText& text_;
  Module module_;
  std::map<std::string, uint16_t> symbol_index_;
  // The line being compiled, null until the second pass of run.
  const Line* line_ = nullptr;
};

// Reads the whole text first, then builds the modules, then assembles the file. The library flag
// in result is set while reading and governs which statements are accepted from that point on.
std::optional<Failure> compile(const std::string& text, TextResult& result) {
  std::vector<ModuleText> modules;
  std::vector<LibOp> ops;
  std::vector<std::pair<int, std::pair<uint16_t, uint16_t>>> next_blocks;
  bool dirs_after = false;
  Bytes trailing;

  int number = 0;
  size_t start = 0;
  // The condition includes equality so that empty text and a last line without a newline still go
  // through the loop. At the end, stop becomes text.size() and start moves one past it, which ends
  // the loop.
  while (start <= text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    ++number;
    Line line;
    if (auto f = tokenize(text.substr(start, stop - start), number, line)) return f;
    start = stop + 1;
    if (line.tokens.empty()) continue;
    const std::string& kw = line.tokens[0].text;
    const auto fail = [&](const std::string& m) { return Failure{number, m}; };
    // Requires exactly count arguments and appends their values to out; the keyword itself
    // accounts for the extra token.
    const auto numbers = [&](size_t count, std::vector<uint16_t>& out) -> std::optional<Failure> {
      if (line.tokens.size() != count + 1) return fail(kw + " takes " + std::to_string(count) + " argument(s)");
      for (size_t i = 1; i <= count; ++i) {
        const auto n = parse_number(line.tokens[i].text);
        if (!n) return fail("bad number '" + line.tokens[i].text + "'");
        out.push_back(*n);
      }
      return std::nullopt;
    };
    const bool library_statement = kw == "dir-entry" || kw == "entry-for" || kw == "dir-break" || kw == "next-block" ||
                                   kw == "dirs-after-modules" || kw == "names";
    // The flag is set by the library line, so that line must come before any of these statements.
    if (library_statement && !result.library) return fail(kw + " is allowed in a library only");

    if (kw == "library") {
      if (line.tokens.size() != 1) return fail("library takes no arguments");
      // Modules read earlier would have no ADD operation queued, and so would get no directory
      // entries from their names.
      if (!modules.empty()) return fail("library must come before the first module");
      result.library = true;
    } else if (kw == "module") {
      if (line.tokens.size() != 2) return fail("module takes one name");
      modules.push_back(ModuleText{line.tokens[1].text, number, {}, false, {}});
      // Queued among the other operations so that a module's entries land in the directory at the
      // point where the module appears in the text.
      if (result.library) ops.push_back(LibOp{LibOp::ADD, number, modules.size() - 1, "", "", 0});
    } else if (kw == "trailing") {
      if (result.library) return fail("trailing is allowed in an object file only");
      // Appends, so several trailing lines join into one run of bytes.
      if (auto e = parse_bytes(line, 1, line.tokens.size(), trailing)) return fail(*e);
    } else if (kw == "names") {
      if (modules.empty()) return fail("names belongs to a module");
      ModuleText& m = modules.back();
      if (m.names_given) return fail("names given twice for module " + m.name);
      m.names_given = true;
      // Leaves the list empty with names_given set, which keeps the module out of the automatic
      // entries.
      if (line.tokens.size() == 2 && line.tokens[1].text == "none" && !line.tokens[1].quoted) continue;
      if (line.tokens.size() < 2) return fail("names needs at least one name, or none");
      for (size_t i = 1; i < line.tokens.size(); ++i) m.names.push_back(line.tokens[i].text);
    } else if (kw == "dir-entry") {
      if (line.tokens.size() != 3) return fail("dir-entry takes a name and a block number");
      const auto b = parse_number(line.tokens[2].text);
      if (!b) return fail("bad block number '" + line.tokens[2].text + "'");
      ops.push_back(LibOp{LibOp::RAW_ENTRY, number, 0, "", line.tokens[1].text, *b});
    } else if (kw == "entry-for") {
      if (line.tokens.size() != 3) return fail("entry-for takes a module name and an entry name");
      ops.push_back(LibOp{LibOp::ENTRY_FOR, number, 0, line.tokens[1].text, line.tokens[2].text, 0});
    } else if (kw == "dir-break") {
      if (line.tokens.size() != 1) return fail("dir-break takes no arguments");
      ops.push_back(LibOp{LibOp::BREAK, number, 0, "", "", 0});
    } else if (kw == "next-block") {
      std::vector<uint16_t> v;
      if (auto f = numbers(2, v)) return f;
      // Held back with its line number, because the number of directory blocks is unknown until
      // all entries have been added.
      next_blocks.push_back({number, {v[0], v[1]}});
    } else if (kw == "dirs-after-modules") {
      if (line.tokens.size() != 1) return fail("dirs-after-modules takes no arguments");
      dirs_after = true;
    } else {
      if (modules.empty()) return fail("'" + kw + "' outside a module");
      // An unknown keyword is stored here as well and is reported when its module is compiled, so
      // an error in the reading phase on a later line is reported first.
      modules.back().lines.push_back(line);
    }
  }
  if (modules.empty()) return Failure{number, "no module described"};

  std::vector<Module> built;
  for (const ModuleText& m : modules) {
    ModuleCompiler c(m);
    if (auto f = c.run()) return f;
    built.push_back(c.module());
  }

  if (!result.library) {
    result.bytes = object_file(built, trailing);
    return std::nullopt;
  }

  Library lib;
  std::vector<size_t> index;
  // Modules are added before any operation runs, so an entry-for may name a module described
  // further down. index maps a position in modules to the handle the library returned.
  for (const Module& m : built) index.push_back(lib.add_module(m));
  for (const LibOp& o : ops) {
    switch (o.kind) {
      case LibOp::ADD: {
        const ModuleText& m = modules[o.module];
        // An explicit names statement replaces the defined names rather than adding to them.
        const std::vector<std::string> names = m.names_given ? m.names : built[o.module].defined_names();
        for (const std::string& n : names) lib.entry_for(index[o.module], n);
        break;
      }
      case LibOp::ENTRY_FOR: {
        // The first module with a matching name is used when several share it.
        size_t k = 0;
        while (k < modules.size() && modules[k].name != o.module_name) ++k;
        if (k == modules.size()) return Failure{o.line, "no module named '" + o.module_name + "'"};
        lib.entry_for(index[k], o.name);
        break;
      }
      case LibOp::RAW_ENTRY: lib.entry(o.name, o.block); break;
      case LibOp::BREAK: lib.break_directory(); break;
    }
  }
  lib.directories_after_modules(dirs_after);
  // Taken after the operations above, since both entries and breaks bear on how many blocks there
  // are.
  const size_t dirs = lib.directory_count();
  for (const auto& [line, nb] : next_blocks) {
    // Block numbers start at 0, so with two blocks the valid numbers are 0 and 1.
    if (nb.first >= dirs)
      return Failure{line, "directory block " + std::to_string(nb.first) + " does not exist (" + std::to_string(dirs) +
                               " in this library)"};
    lib.next_block_override(nb.first, nb.second);
  }
  result.bytes = lib.build();
  return std::nullopt;
}

}  // namespace

// Turns the Failure into the message for the caller and sets ok only on success. On failure bytes
// is empty, while library keeps whatever was read before the error.
TextResult compile_text(const std::string& text, const std::string& source) {
  TextResult result;
  if (auto f = compile(text, result)) {
    result.bytes.clear();
    result.error = source + ":" + std::to_string(f->line) + ": " + f->message;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace objbuild
