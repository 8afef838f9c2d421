/*
 * Sorts the command words and hands the work to the dump, the name list or the link explanation.
 * Errors collect in one ToolMessages object, whose status becomes the exit status, so a file with
 * a fault does not keep the later ones from being shown.
 */
#include "inspector/inspector.h"

#include "inspector/file_dump.h"
#include "inspector/link_view.h"
#include "objfmt/tool_messages.h"
#include "z80link/version.h"

namespace zldump {

namespace {

const char kUsage[] =
    "zldump - inspector: shows what is inside 8080/Z80 object files and libraries\n"
    "usage: zldump [-s] FILE...\n"
    "       zldump --why LINK-WORDS...\n"
    "  (none)      dump every module: header, symbol and value records, loader items;\n"
    "              for a library also its directory blocks and entries\n"
    "  -s, --names list the global names with their value and type, like nm\n"
    "  --why       run the linker's pass 1 over the words of a link command line and\n"
    "              tell which library modules it takes, for which reference, and\n"
    "              why names stay undefined\n"
    "  --help      this text\n"
    "  --version   the version\n";

}  // namespace

int run_zldump(const std::vector<std::string>& words, std::FILE* out, std::FILE* err) {
  objfmt::ToolMessages msg("zldump", err);
  try {
    // Recognised only as the first word; everything behind it belongs to the linker's command line
    // and is not checked here.
    if (!words.empty() && words[0] == "--why") {
      explain_link(out, msg, std::vector<std::string>(words.begin() + 1, words.end()));
    } else {
      bool names = false;
      std::vector<std::string> files;
      // Files are collected before one is opened, so -s counts for all of them wherever it stands.
      for (const std::string& w : words) {
        if (w == "--help") {
          std::fputs(kUsage, out);
          msg.check_output(out);
          return msg.status();
        }
        if (w == "--version") {
          std::fprintf(out, "zldump (z80link) %s\n", Z80LINK_VERSION);
          msg.check_output(out);
          return msg.status();
        }
        if (w == "-s" || w == "--names") {
          // The size test below lets a lone "-" through as a file name.
          names = true;
        } else if (w.size() > 1 && w[0] == '-') {
          msg.fail("unknown option \"" + w + "\" (zldump --help lists them)");
        } else {
          files.push_back(w);
        }
      }
      if (files.empty()) msg.fail("usage: zldump [-s] FILE... | zldump --why LINK-WORDS... (zldump --help says more)");
      for (const std::string& f : files) {
        if (names)
          list_names(out, msg, f, files.size() > 1);
        else
          dump_file(out, msg, f);
      }
    }
  } catch (const objfmt::ToolAbort&) {
  }
  // Also reached after a ToolAbort. The status is read after this check, so that a problem it
  // records still counts.
  msg.check_output(out);
  std::fflush(err);
  return msg.status();
}

}  // namespace zldump
