/*
 * The command-line librarian: run_zlar parses the words into a Request and runs one operation on
 * the library it names. Each operation loads the library into an Archive. Adding and deleting
 * change that copy under a lock and write it back through save_library, while listing and
 * extracting only read it. Errors that end the run go through msg.fail and leave by ToolAbort,
 * which run_zlar catches, so an operation that fails before its save leaves the library file as it
 * was.
 */
#include "librarian/librarian.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "librarian/archive.h"
#include "librarian/library_lock.h"
#include "librarian/ordering.h"
#include "objfmt/file_bytes.h"
#include "objfmt/tool_messages.h"
#include "z80link/version.h"

namespace zlar {

namespace {

using objfmt::Bytes;
using objfmt::FormatError;
using objfmt::ToolMessages;

const char kUsage[] =
    "zlar - librarian: builds and maintains libraries of 8080/Z80 object modules\n"
    "usage: zlar [--reorder] OPERATION[v] LIBRARY [FILE | MODULE]...\n"
    "operations:\n"
    "  r   add the modules of each object FILE in the order given, replacing modules\n"
    "      of the same name; creates LIBRARY when it does not exist\n"
    "  t   list the modules: name, code, data and udata sizes, the names it defines\n"
    "  d   delete each MODULE\n"
    "  x   extract each MODULE (every module when none is named) as NAME.o\n"
    "  v   after the letter: tell what is done, module by module\n"
    "options:\n"
    "  --reorder   with r or d: put every module before the modules it needs\n"
    "  --help      this text\n"
    "  --version   the version\n";

// What parse_words found on the command line. The operands are files for r and module names for d
// and x.
struct Request {
  char operation = 0;
  bool verbose = false;
  bool reorder = false;
  std::string library;
  std::vector<std::string> operands;
};

// Passed through every operation; `msg` is a reference, so the status that run_zlar returns covers
// what each of them reported.
struct Run {
  ToolMessages& msg;
  std::FILE* out;
  Request req;
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The operation word: one of r, t, d, x, with v after it; a leading '-' is allowed.
bool parse_operation(const std::string& word, Request& req) {
  // A lone "-" is kept as it is and then refused as an unknown letter.
  const std::string letters = word.size() > 1 && word[0] == '-' ? word.substr(1) : word;
  for (char c : letters) {
    if (c == 'v') {
      // May stand before or after the operation letter, so "rv" and "vr" mean the same. "rt" is
      // refused because a second operation letter finds one already set, and "v" alone because
      // none is.
      req.verbose = true;
    } else if (std::strchr("rtdx", c) && c != 0 && req.operation == 0) {
      req.operation = c;
    } else {
      return false;
    }
  }
  return req.operation != 0;
}

Bytes read_or_fail(ToolMessages& msg, const std::string& path) {
  Bytes bytes;
  std::string why;
  if (!objfmt::read_file(path, bytes, why, objfmt::FileKinds::kRegularOnly)) msg.fail(path + ": cannot read: " + why);
  return bytes;
}

// With `may_be_missing`, a library that does not exist yet gives an empty archive, which is how r
// creates one.
Archive load_library(Run& run, bool may_be_missing) {
  Archive archive;
  std::error_code ec;
  if (may_be_missing && !std::filesystem::exists(run.req.library, ec)) return archive;
  const Bytes file = read_or_fail(run.msg, run.req.library);
  if (objfmt::classify_file(file.data(), file.size()) != objfmt::FileKind::kLibrary)
    run.msg.fail(run.req.library + ": not a library");
  FormatError e;
  if (!read_library(file, archive, e)) run.msg.fail(ToolMessages::at(run.req.library, e));
  return archive;
}

// The modules of an input: every module of an object file, or of a library.
std::vector<Member> load_modules(Run& run, const std::string& path) {
  const Bytes file = read_or_fail(run.msg, path);
  FormatError e;
  std::vector<Member> members;
  switch (objfmt::classify_file(file.data(), file.size())) {
    case objfmt::FileKind::kObject:
    case objfmt::FileKind::kRoot:
      if (!read_object_modules(file, members, e)) run.msg.fail(ToolMessages::at(path, e));
      break;
    case objfmt::FileKind::kLibrary: {
      Archive other;
      if (!read_library(file, other, e)) run.msg.fail(ToolMessages::at(path, e));
      // Only the modules are taken from an input library. Its directory is dropped, and
      // add_or_replace makes new entries from the names each module defines.
      members = std::move(other.members);
      break;
    }
    case objfmt::FileKind::kUnknown: run.msg.fail(path + ": not an object file");
  }
  return members;
}

// Must see the archive in its final order, as both warnings depend on it. The first is for modules
// that no entry points to, the second for needs that a walk in entry order meets too late.
void warn_about_order(Run& run, const Archive& a) {
  std::vector<bool> listed(a.members.size(), false);
  for (const Entry& e : a.entries) listed[e.member] = true;
  for (size_t i = 0; i < a.members.size(); ++i)
    if (!listed[i])
      run.msg.warning(run.req.library + ": module " + quoted(member_name(a.members[i])) +
                      " has no directory entry: no link ever takes it");
  for (const LateNeed& late : late_needs(a)) {
    std::string definers;
    for (size_t d : late.definers) definers += (definers.empty() ? "" : " and ") + quoted(member_name(a.members[d]));
    run.msg.warning(run.req.library + ": module " + quoted(member_name(a.members[late.needer])) + " needs " +
                    quoted(late.name) + ", which only the earlier module " + definers +
                    " defines: a link that does not already need it leaves " + definers + " out");
  }
}

// The cycles hold member indexes from before the reordering, so `a` must not have been reordered
// yet.
void report_cycles(Run& run, const Archive& a, const Ordering& ordering) {
  for (const std::vector<size_t>& cycle : ordering.cycles) {
    std::string names;
    for (size_t m : cycle) names += (names.empty() ? "" : ", ") + quoted(member_name(a.members[m]));
    run.msg.warning(run.req.library + ": modules " + names +
                    " need each other: no order puts each before those it needs");
  }
}

void save_library(Run& run, Archive& archive) {
  if (run.req.reorder) {
    // The cycles are told against the order they were found in.
    const Ordering ordering = dependency_order(archive);
    report_cycles(run, archive, ordering);
    reorder(archive, ordering.order);
  }
  Bytes bytes;
  FormatError e;
  // The whole file is built in memory first, so a library that cannot be put together fails before
  // the old one is touched.
  if (!library_bytes(archive, bytes, e)) run.msg.fail(run.req.library + ": " + e.message);
  std::string why;
  if (!objfmt::replace_file(run.req.library, bytes, why)) run.msg.fail(run.req.library + ": cannot write: " + why);
  // Warnings come after the write and do not hold it back.
  warn_about_order(run, archive);
}

void add_modules(Run& run) {
  // Taken before the library is read and kept until after save_library, so the reading, the change
  // and the writing form one step for others that use the same lock.
  const LibraryLock lock = lock_library(run.msg, run.req.library);
  Archive archive = load_library(run, true);
  for (const std::string& path : run.req.operands) {
    for (Member& m : load_modules(run, path)) {
      // The name is fetched first because the module is moved into the archive on the next line.
      const std::string name = member_name(m);
      // Each module is added to the archive as it stands by then, so of two inputs with the same
      // module name the later one replaces the earlier.
      const bool replaced = add_or_replace(archive, std::move(m));
      if (run.req.verbose) std::fprintf(run.out, "%c - %s (%s)\n", replaced ? 'r' : 'a', name.c_str(), path.c_str());
    }
  }
  save_library(run, archive);
}

void delete_modules(Run& run) {
  const LibraryLock lock = lock_library(run.msg, run.req.library);
  Archive archive = load_library(run, false);
  for (const std::string& name : run.req.operands) {
    // A name that is not found ends the run before the save, so either all the named modules are
    // deleted or none. Naming a module twice asks for two modules of that name.
    if (!remove_member(archive, name)) run.msg.fail(run.req.library + ": no module " + quoted(name));
    if (run.req.verbose) std::fprintf(run.out, "d - %s\n", name.c_str());
  }
  save_library(run, archive);
}

// The pointers lead into a.entries and hold only while the archive is not changed.
std::vector<const Entry*> entries_of(const Archive& a, size_t member) {
  std::vector<const Entry*> out;
  for (const Entry& e : a.entries)
    if (e.member == member) out.push_back(&e);
  return out;
}

void list_modules(Run& run) {
  const Archive archive = load_library(run, false);
  for (size_t i = 0; i < archive.members.size(); ++i) {
    const objfmt::ModuleHeader& h = archive.members[i].module.header;
    std::fprintf(run.out, "%-8s  code %04x  data %04x  udata %04x ", member_name(archive.members[i]).c_str(),
                 h.code_bytes, h.data_bytes, h.udata_bytes);
    // Names come from the directory, not from the symbol records, so the list shows what the
    // library offers to a link.
    for (const Entry* e : entries_of(archive, i)) std::fprintf(run.out, " %s", objfmt::printable_name(e->name).c_str());
    std::fputc('\n', run.out);
  }
  warn_about_order(run, archive);
}

void extract_modules(Run& run) {
  const Archive archive = load_library(run, false);
  // All names are looked up before the first file is written, so a wrong name leaves no files
  // behind. A failure while writing keeps the files already extracted.
  std::vector<size_t> chosen;
  for (const std::string& name : run.req.operands) {
    size_t i = 0;
    while (i < archive.members.size() &&
           objfmt::name_text(archive.members[i].module.header.name) != objfmt::name_text(objfmt::name_from(name)))
      ++i;
    if (i == archive.members.size()) run.msg.fail(run.req.library + ": no module " + quoted(name));
    chosen.push_back(i);
  }
  if (run.req.operands.empty())
    for (size_t i = 0; i < archive.members.size(); ++i) chosen.push_back(i);
  for (size_t i : chosen) {
    const std::string file = extract_name(archive.members[i], i);
    // A module foo in a library called foo.o would otherwise be written over the library it came
    // from.
    if (objfmt::same_file(file, run.req.library)) run.msg.fail(file + ": is the library itself: not extracted");
    std::string why;
    if (!objfmt::replace_file(file, object_file_bytes(archive.members[i]), why))
      run.msg.fail(file + ": cannot write: " + why);
    if (run.req.verbose) std::fprintf(run.out, "x - %s\n", file.c_str());
  }
}

// Reads the words; false after a usage message.
bool parse_words(Run& run, const std::vector<std::string>& words, bool& done) {
  std::vector<std::string> positional;
  for (const std::string& w : words) {
    if (w == "--help") {
      std::fputs(kUsage, run.out);
      done = true;
      return true;
    }
    if (w == "--version") {
      std::fprintf(run.out, "zlar (z80link) %s\n", Z80LINK_VERSION);
      done = true;
      return true;
    }
    if (w == "--reorder") {
      run.req.reorder = true;
    } else if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
      run.msg.error("unknown option " + quoted(w) + " (zlar --help lists them)");
      return false;
    } else {
      positional.push_back(w);
    }
  }
  // The first positional word is the operation and the second the library; options may stand
  // anywhere among them.
  if (positional.size() < 2 || !parse_operation(positional[0], run.req)) {
    run.msg.error("usage: zlar [--reorder] {r|t|d|x}[v] LIBRARY [FILE | MODULE]... (zlar --help says more)");
    return false;
  }
  run.req.library = positional[1];
  run.req.operands.assign(positional.begin() + 2, positional.end());
  if (run.req.reorder && run.req.operation != 'r' && run.req.operation != 'd') {
    run.msg.error("--reorder goes with r or d");
    return false;
  }
  return true;
}

}  // namespace

int run_zlar(const std::vector<std::string>& words, std::FILE* out, std::FILE* err) {
  ToolMessages msg("zlar", err);
  Run run{msg, out, {}};
  try {
    bool done = false;
    if (parse_words(run, words, done) && !done) {
      switch (run.req.operation) {
        case 'r': add_modules(run); break;
        case 'd': delete_modules(run); break;
        case 't': list_modules(run); break;
        case 'x': extract_modules(run); break;
      }
    }
  } catch (const objfmt::ToolAbort&) {
  }
  // Reached after an abort as well, and placed before status() so that a fault found in the output
  // can still count in the result.
  msg.check_output(out);
  return msg.status();
}

}  // namespace zlar
