/*
 * Scans the argument words for --help or --version, prints the text for the first one found and
 * returns exit status 0, or returns nothing so that the caller can go on.
 */
#include "romcv/help.h"

#include "z80link/version.h"

namespace romcv {

// The extern declaration in help.h gives this array external linkage; a const at namespace scope
// would otherwise be visible in this source file only.
const char kHelpText[] =
    "usage: romcv infile [outfile] [-options]\n"
    "Converts a program image made by linker into Intel hex records, taking the\n"
    "code and data ranges from the linker's symbol listing (linker -t).\n"
    "\n"
    "Option letters follow a '-' (or stand in a word that begins with '.'):\n"
    "  b<hex>   image base, digits in the same word (default 100)\n"
    "  l        lower-case hex digits    s         spaced records\n"
    "  t<name>  read that symbol listing x         exit at once\n"
    "  .        records to standard output\n"
    "  ?        interactive menu of the options\n"
    "  --help   print this text          --version print the version\n"
    "\n"
    "The default output is the image's name up to its first period with .hex,\n"
    "the default listing the same with .sym. A word that begins with '.' or '-'\n"
    "is an option string, never a file name. Exit status: 0, or 1 after an\n"
    "error. See romcv(1).\n";

std::optional<int> answer_help_or_version(const std::vector<std::string>& args, std::FILE* out) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help") {
      std::fputs(kHelpText, out);
    } else if (args[i] == "--version") {
      // Z80LINK_VERSION must be a string literal, as the three pieces are joined at compile time.
      std::fputs("romcv (z80link) " Z80LINK_VERSION "\n", out);
    } else {
      // Skips the flush and return below, which run only after a match.
      continue;
    }
    std::fflush(out);
    return 0;
  }
  return std::nullopt;
}

}  // namespace romcv
