/*
 * Sorts the command words into Options: options first, then the program, then its arguments, which
 * are passed on unread. The parsers give nothing on success and a message on a fault, and may have
 * filled part of Options by then.
 */
#include "runner/options.h"

#include <cctype>
#include <charconv>

namespace zlrun {

const char kUsage[] =
    "zlrun - runs a CP/M program for the 8080 or Z80 on this host\n"
    "usage: zlrun [options] PROGRAM[.COM] [ARGUMENT]...\n"
    "The program is loaded at 0100h with the ARGUMENTs as its command tail and\n"
    "default FCBs; the console is standard input and output, drive A: the\n"
    "current directory.\n"
    "options:\n"
    "  --8080             stop at an opcode the 8080 lacks (status 5)\n"
    "  --max-cycles N     stop after N T-states (status 2)\n"
    "  --cycles           print the T-states taken on standard error\n"
    "  --trace            print each BDOS call on standard error\n"
    "  --drive X=DIR      drive X: (A to P) is the folder DIR\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "exit status: 0 after a warm boot, 1 on an error, 2 at the cycle limit,\n"
    "3 at a BDOS function or BIOS entry not served, 4 at a HALT, 5 at an\n"
    "opcode the 8080 lacks under --8080\n";

namespace {

// The folder is not looked at here. "b=x" sets entry 1, while "b=" is too short and is refused.
std::optional<std::string> parse_drive(const std::string& value, Options& options) {
  if (value.size() < 3 || value[1] != '=')
    return "--drive wants X=DIR, a drive letter and a folder, not \"" + value + "\"";
  int letter = std::toupper(static_cast<unsigned char>(value[0]));
  if (letter < 'A' || letter > 'P') return "--drive: no drive " + value.substr(0, 1) + ": (A to P)";
  options.drives[static_cast<size_t>(letter - 'A')] = value.substr(2);
  return std::nullopt;
}

// from_chars takes no sign and no leading blank. The test of end refuses "12x", and a number too
// large for 64 bits comes back in ec.
std::optional<std::string> parse_count(const std::string& value, uint64_t& count) {
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
  if (ec != std::errc() || end != value.data() + value.size() || count == 0)
    return "--max-cycles wants a positive decimal number, not \"" + value + "\"";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_options(const std::vector<std::string>& words, Options& options) {
  // Set before the loop, so that --drive A=DIR replaces it.
  options.drives[0] = ".";
  size_t i = 0;
  for (; i < words.size(); ++i) {
    const std::string& w = words[i];
    // A lone "-" or an empty word counts as the program's name.
    if (w.empty() || w[0] != '-' || w == "-") break;
    if (w == "--") {
      ++i;
      break;
    }
    std::string name = w;
    std::optional<std::string> value;
    // Splits at the first '=', so "--drive=B=dir" gives the value "B=dir".
    if (auto eq = w.find('='); w.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = w.substr(0, eq);
      value = w.substr(eq + 1);
    }
    // Moves i past a word it takes, so the loop does not read it as an option; the word may itself
    // begin with '-'.
    auto take_value = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < words.size()) return words[++i];
      return std::nullopt;
    };
    // Returns at once, without a program: the caller must look at help and version before program.
    if (name == "--help") {
      options.help = true;
      return std::nullopt;
    } else if (name == "--version") {
      options.version = true;
      return std::nullopt;
    } else if (name == "--8080") {
      options.i8080 = true;
    } else if (name == "--trace") {
      options.trace = true;
    } else if (name == "--cycles") {
      options.cycles = true;
    } else if (name == "--max-cycles") {
      auto v = take_value();
      if (!v) return "--max-cycles wants a number";
      if (auto fault = parse_count(*v, options.max_cycles)) return fault;
    } else if (name == "--drive") {
      auto v = take_value();
      if (!v) return "--drive wants X=DIR";
      if (auto fault = parse_drive(*v, options)) return fault;
    } else {
      return "unknown option \"" + w + "\" (zlrun --help lists them)";
    }
  }
  // Also reached when "--" is the last word.
  if (i == words.size()) return "no program named (zlrun --help says more)";
  options.program = words[i];
  options.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
  return std::nullopt;
}

}  // namespace zlrun
