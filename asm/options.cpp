// Options: -o FILE, -l [FILE], -I DIR, -D NAME[=VALUE], --8080, --z80, --sdcc,
// --style, --output-dir, --help, --version, and the sources.
#include "asm/options.h"

namespace zlas {

// Holds the help text and turns the argument words into a CommandLine in one pass from left to
// right. An option that needs a value moves the loop index on past it, and the -l branch looks
// ahead to tell its file from a source. An error does not stop the pass: it is stored in the
// result, which the caller must check. The rules about the number of sources wait until the loop
// is over, since sources may stand before or after the options.
const char* const kUsage =
    "zlas: the assembler of z80link: 8080 and Z80 assembly source to a relocatable object module\n"
    "\n"
    "usage: zlas [options] source...\n"
    "  -o FILE           write the object module to FILE (default: the source name with .o);\n"
    "                    only with one source\n"
    "  -l [FILE]         write a listing to FILE (default: the source name with .lst);\n"
    "                    a FILE only with one source\n"
    "  --output-dir DIR  write the objects and listings of default name into DIR\n"
    "                    (default: beside each source)\n"
    "  -I DIR            look for INCLUDE files in DIR too (after the including file's directory)\n"
    "  -D NAME[=VALUE]   define NAME as VALUE (default 1) before the first line\n"
    "  --8080            the source starts in Intel 8080 mnemonics (the default)\n"
    "  --z80             the source starts in Zilog Z80 mnemonics\n"
    "  --sdcc            the sources are SDCC's Z80 assembly (the ASxxxx syntax); also\n"
    "                    chosen, source by source, when its first statement is .module,\n"
    "                    .optsdcc, .area or .globl and none of --8080, --z80, --style is given\n"
    "  --style FAMILY    read the source by the conventions of FAMILY: system, relocating\n"
    "                    or zilog (default: what the source shows)\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    ".8080 and .Z80 in the source switch the dialect from that line on.\n"
    "Each source is assembled on its own, with the same options, into its own\n"
    "object module (and listing); its messages name it. A source with errors\n"
    "writes no object file, and the others are still assembled and written.\n"
    "The exit status is 0 when every source assembled cleanly and 1 after any error.\n";

namespace {

// The options whose value may be the next word, so that positional_after() does not count that
// value as a source. An option added to the parser with a separate value belongs here too; joined
// forms such as -Iinc do not match and take up one word.
bool takes_value(const std::string& a) {
  return a == "-o" || a == "-I" || a == "-D" || a == "--style" || a == "--output-dir";
}

// Whether a word that is not an option follows position `from`: the -l
// before it then takes the word at `from` as its file.
bool positional_after(const std::vector<std::string>& args, size_t from) {
  for (size_t i = from + 1; i < args.size(); ++i) {
    if (takes_value(args[i])) {
      ++i;
      continue;
    }
    // An empty word counts, since the parser puts it among the sources as well.
    if (args[i].empty() || args[i][0] != '-') return true;
  }
  return false;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  Options& o = cl.options;
  // The first message stays: a later one, often a consequence of the first, does not replace it.
  const auto fail = [&](const std::string& message) {
    if (cl.error.empty()) cl.error = message;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The value is either joined (-Iinc gives "inc") or the whole next word, even one that begins
    // with '-'. `i` is captured by reference, so the loop does not meet that word again.
    const auto value = [&](const char* what) -> std::string {
      if (a.size() > 2 && a[1] != '-') return a.substr(2);
      if (i + 1 >= args.size()) {
        fail(std::string("option ") + a + " needs " + what);
        return "";
      }
      return args[++i];
    };
    if (a == "--help" || a == "-h")
      cl.help = true;
    else if (a == "--version")
      cl.version = true;
    else if (a == "--8080" || a == "--z80") {
      // The last of several wins; dialect_given tells an explicit --8080 from the default.
      o.dialect = a == "--z80" ? Dialect::Z80 : Dialect::I8080;
      o.dialect_given = true;
    } else if (a == "--sdcc")
      o.sdcc = true;
    else if (a == "--style") {
      SourceFamily f;
      const std::string word = i + 1 < args.size() ? args[++i] : "";
      if (family_named(word, f))
        o.family = f;
      else
        fail("--style needs system, relocating or zilog" + (word.empty() ? std::string() : ", not " + word));
    } else if (a == "--output-dir") {
      if (i + 1 < args.size() && !args[i + 1].empty())
        cl.output_dir = args[++i];
      else
        fail("option --output-dir needs a directory");
    } else if (a.rfind("-o", 0) == 0)
      o.output = value("a file name");
    else if (a.rfind("-I", 0) == 0)
      o.include_dirs.push_back(value("a directory"));
    else if (a.rfind("-D", 0) == 0) {
      const std::string d = value("a name");
      // Split at the first '=' only: N=a=b defines N as "a=b". Both N and N= store an empty value.
      const size_t eq = d.find('=');
      const std::string name = d.substr(0, eq);
      if (name.empty()) fail("option -D needs a name");
      o.defines.emplace_back(name, eq == std::string::npos ? "" : d.substr(eq + 1));
    } else if (a == "-l") {
      o.want_listing = true;
      // The next word is the listing's file only if another positional word comes later: in `-l
      // x.lst a.asm` it is x.lst, while in `-l a.asm` the word stays a source.
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-' && positional_after(args, i + 1))
        o.listing = args[++i];
    } else if (a.rfind("-l", 0) == 0) {
      // The joined form, -lx.lst, needs no look ahead.
      o.want_listing = true;
      o.listing = a.substr(2);
    } else if (a.size() > 1 && a[0] == '-') {
      fail("unknown option " + a + " (zlas --help lists them)");
    } else {
      cl.sources.push_back(a);
    }
  }
  // --help and --version lift this check alone; other errors stay set beside them.
  if (!cl.help && !cl.version && cl.sources.empty()) fail("no source given (zlas --help shows how)");
  // -o and -l FILE name the files of one source; with several, each source
  // has outputs of its own name.
  if (cl.sources.size() > 1 && !o.output.empty())
    fail("-o names the object module of one source, and " + std::to_string(cl.sources.size()) + " sources are given");
  // Also catches -l before the sources: `-l a.asm b.asm c.asm` takes a.asm as the listing and
  // leaves two sources.
  if (cl.sources.size() > 1 && !o.listing.empty())
    fail("-l " + o.listing + " names the listing of one source, and " + std::to_string(cl.sources.size()) +
         " sources are given (-l after the sources lists each under its own name)");
  return cl;
}

}  // namespace zlas
