// Options: -c, -S, -o FILE, -I DIR, -D NAME[=VALUE], -O[LEVEL], -v, --hex,
// -lname, --help, --version, and the inputs.
#include "driver/options.h"

#include "driver/input_kind.h"

namespace zlcc {

// Nothing ties this text to parse_command_line, so a new option has to be added in both places.
const char* const kUsage =
    "zlcc: the C and assembly driver of z80link: sources to a CP/M com program\n"
    "\n"
    "usage: zlcc [options] file... [-lname...]\n"
    "  file              .c (SDCC, then zlas), .asm .mac .z80 .s (zlas), .o, .lib\n"
    "  -o FILE           the program (default: the first input's name with .com),\n"
    "                    or with -c or -S the one output file\n"
    "  -c                stop after the object files (NAME.o)\n"
    "  -S                stop after SDCC's assembly of each C file (NAME.s)\n"
    "  -I DIR            look for included files in DIR too\n"
    "  -D NAME[=VALUE]   define NAME for SDCC's preprocessor and for zlas\n"
    "  -O0 -O1 -O2 -O3 -Os  how hard SDCC optimises (zlcc(1) tells what each gives)\n"
    "  -lname            link the library name.lib ($CLIB80, then zlcc's own directory)\n"
    "  --hex             also write the program as Intel hex (NAME.hex), loading at\n"
    "                    the addresses it runs at\n"
    "  -v                print each command as it is run\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "A program is linked with the start-up module (cstart.o when a module defines\n"
    "the C function main, start.o for MAIN in assembly), the C library for C\n"
    "programs and the runtime library rt.lib; its symbol listing NAME.sym is\n"
    "written beside it. The exit status is 0 when every step succeeds and 1\n"
    "otherwise; a failed step leaves none of the files the run would have written.\n";

namespace {

bool has_value_attached(const std::string& a) { return a.size() > 2; }

}  // namespace

// Reads the words from left to right and goes on after an error, so a later --help is still seen.
// Exact spellings are tested before prefixes; whatever else starts with a dash is unknown, and the
// remaining words are inputs, kept in the order given because the link follows it.
CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  Options& o = cl.options;
  // Only the first message is kept, so a later, more general failure cannot hide the cause.
  const auto fail = [&](const std::string& message) {
    if (cl.error.empty()) cl.error = message;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The value of -o, -I or -D: attached (-Idir) or the next word.
    const auto value = [&](const char* what) -> std::string {
      if (has_value_attached(a)) return a.substr(2);
      if (i + 1 >= args.size()) {
        fail("option " + a + " needs " + what);
        return "";
      }
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--hex") {
      o.hex = true;
    } else if (a == "-v") {
      o.verbose = true;
    } else if (a == "-c") {
      o.stop = Stop::Object;
    } else if (a == "-S") {
      // Shares one field with -c, so the later of the two decides.
      o.stop = Stop::Assembly;
    } else if (a.rfind("-o", 0) == 0) {
      if (!o.output.empty()) fail("one -o at a time");
      o.output = value("a file name");
      // Catches an empty word given as the value; when the word is missing altogether, value has
      // already failed and its message stands.
      if (o.output.empty()) fail("option -o needs a file name");
    } else if (a.rfind("-I", 0) == 0) {
      o.include_dirs.push_back(value("a directory"));
    } else if (a.rfind("-D", 0) == 0) {
      std::string d = value("a name");
      // Refuses "-D=1", which has a value but no name.
      if (d.empty() || d[0] == '=') fail("option -D needs a name");
      o.defines.push_back(d);
    } else if (a.rfind("-O", 0) == 0) {
      const std::string level = a.substr(2);
      if (level != "" && level != "0" && level != "1" && level != "2" && level != "3" && level != "s")
        fail("unknown optimisation level " + a + " (-O0, -O1, -O2, -O3 or -Os)");
      // A bare -O is stored as "1", so an empty string is left to mean that no -O was given.
      o.optimisation = level.empty() ? "1" : level;
    } else if (a.rfind("-l", 0) == 0) {
      if (a.size() == 2) fail("option -l needs a library name (-lname)");
      // The name is stored without -l and marked LibraryRef, which keeps it out of the checks that
      // treat inputs as file names.
      o.inputs.push_back({InputKind::LibraryRef, a.substr(2)});
    } else if (a.size() > 1 && a[0] == '-') {
      fail("unknown option " + a + " (zlcc --help lists them)");
    } else {
      InputKind kind;
      if (!kind_by_name(a, kind)) {
        fail("unknown kind of input " + a + " (.c, .asm, .mac, .z80, .s, .o or .lib)");
        // kind is used only after kind_by_name has succeeded, so this word is left out of the
        // inputs.
        continue;
      }
      o.inputs.push_back({kind, a});
    }
  }
  // Help and version need no input, so they return before that check; run_zlcc looks at both
  // before it looks at the error.
  if (cl.help || cl.version || !cl.error.empty()) return cl;
  if (o.inputs.empty()) fail("no input given (zlcc --help shows how)");
  return cl;
}

}  // namespace zlcc
