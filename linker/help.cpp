/*
 * Scans the words in order for the first that asks for help or the version, writes that text and
 * turns the outcome of the write into an exit status; an empty result lets the caller go on with
 * the link.
 */
#include "linker/help.h"

#include <cerrno>
#include <cstring>

#include "z80link/version.h"

namespace linker {

// A const at namespace scope has internal linkage by default; the extern declaration in the
// included header is what lets other files link to this one.
const char kHelpText[] =
    "usage: linker [options] file ... [-lname ...]\n"
    "Links relocatable 8080/Z80 object modules, libraries and root-symbol modules\n"
    "into one program image. The extension of the output name chooses the format:\n"
    ".com (linked for 0x100, starts with a jump to the entry point), .ovr (an\n"
    "overlay with a 10-byte header above its root program), anything else a bare\n"
    "image.\n"
    "\n"
    "  -o name   output file (default: the first input with .com, or .ovr after\n"
    "            a .rsm input)\n"
    "  -b hex    base address            -c hex    code origin\n"
    "  -d hex    data origin             -u hex    uninitialised data origin\n"
    "  -s hex    value of STKTOP         -x hex    accepted, no effect\n"
    "  +c hex    +d hex                  added to the address stored in $MEMRY\n"
    "  -t        write the symbol listing name.sym\n"
    "  -r        write the root-symbol module name.rsm, for linking overlays\n"
    "  -v        verbose\n"
    "  -lname    read the library $CLIB80name.lib (end CLIB80 with a /)\n"
    "  -f file   read further words from an option file\n"
    "  --help    print this text         --version print the version\n"
    "\n"
    "Numbers are hexadecimal without prefix; only the last four digits count.\n"
    "Option letters may share one word (-tv); each takes its own argument in turn.\n"
    "Exit status: 0 after a clean link, else the number of errors (at most 255),\n"
    "or 10 after a fatal error. See linker(1).\n";

std::optional<int> answer_help_or_version(const std::vector<std::string>& words, std::FILE* out) {
  for (const std::string& word : words) {
    if (word == "--help") {
      std::fputs(kHelpText, out);
    } else if (word == "--version") {
      std::fputs("linker (z80link) " Z80LINK_VERSION "\n", out);
    } else {
      continue;
    }
    // Help and version are no link: a failed write of them is told, on
    // standard error since standard output is what failed.
    errno = 0;
    // The text may still sit in the stdio buffer, so the flush has to come before success is
    // reported. The error flag also catches an fputs that failed earlier, even when the flush
    // itself then succeeds.
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    // When only the flag tells of the failure, errno is still the 0 set above; EIO takes its place
    // so that the message does not report success.
    std::fprintf(stderr, "linker: cannot write standard output: %s\n", std::strerror(errno ? errno : EIO));
    return 1;
  }
  return std::nullopt;
}

}  // namespace linker
