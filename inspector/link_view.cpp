/*
 * Runs the linker's pass 1 over a command line and explains its choice of library modules. An
 * observer notes each library module as it is taken, while the linker's own messages go to a
 * scratch file. Afterwards gather reads the inputs again from disk and joins them with the
 * linker's input list and the observer's notes. From that the takes are told first, then the names
 * left undefined with the reason for each library that defines them, and last the caught messages.
 */
#include "inspector/link_view.h"

#include <map>
#include <memory>
#include <optional>

#include "linker/command_line.h"
#include "linker/diagnostics.h"
#include "linker/link_context.h"
#include "linker/pass1/end_pass1.h"
#include "objfmt/file_bytes.h"
#include "objfmt/library.h"
#include "objfmt/module.h"

namespace zldump {

namespace {

using objfmt::Bytes;
using objfmt::Name8;

// A library module the search took, in the order taken.
struct Take {
  // The file name is copied, so it does not depend on what the linker's current file is later.
  std::string file;
  Name8 name{};
  uint16_t block = 0;
};

// Takes are appended in the order of the calls; gather relies on that order to match them with
// modules.
struct TakeRecorder : linker::SearchObserver {
  std::vector<Take> takes;
  void module_taken(const linker::LinkContext& ctx, const Name8& name, uint16_t block) override {
    takes.push_back(Take{ctx.current_file ? *ctx.current_file : std::string(), name, block});
  }
};

// One module pass 1 read, in the order read.
struct ReadModule {
  // An index and not a pointer, because the vector of inputs still grows while modules are added.
  size_t input = 0;  // index into the inputs
  uint32_t offset = 0;
  objfmt::ObjectModule module;
  std::optional<size_t> take;  // index into the takes, for a library module
};

struct Input {
  std::string file;
  Bytes bytes;
  bool library = false;
  // The entries of all directory blocks in one row, so that a position in it can be compared
  // across blocks.
  std::vector<objfmt::DirectoryEntry> walk;  // a library's entries in walk order
};

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string module_label(const Input& in, const objfmt::ObjectModule& m) {
  const std::string name = objfmt::printable_name(m.header.name);
  return in.file + "(" + (name.empty() ? "unnamed" : name) + ")";
}

// Compares the stored form of the name, not the printable one, and counts only records that
// wants_name accepts.
bool wants(const objfmt::ObjectModule& m, std::string_view name) {
  for (const objfmt::SymbolRecord& r : m.symbols)
    if (r.wants_name() && objfmt::name_text(r.name) == name) return true;
  return false;
}

// Reads what pass 1 recorded back from the files: the inputs and their
// modules in the order of the input list.
void gather(const linker::LinkContext& ctx, const TakeRecorder& rec, std::vector<Input>& inputs,
            std::vector<ReadModule>& read) {
  // Takes and library modules are paired by position: the first library module in the input list
  // gets take 0, the next one take 1. Modules of object files use up no take. The pairing holds
  // only while the observer is told of modules in the order they enter the list.
  size_t next_take = 0;
  for (const linker::InputEntry& e : ctx.input_list) {
    if (e.kind == linker::InputEntry::kFile) {
      Input in;
      in.file = ctx.input_files[e.file].name;
      std::string why;
      objfmt::read_file(in.file, in.bytes, why);
      in.library = objfmt::classify_file(in.bytes.data(), in.bytes.size()) == objfmt::FileKind::kLibrary;
      std::vector<objfmt::DirectoryBlock> blocks;
      objfmt::FormatError ignored;
      if (in.library && objfmt::read_directory(in.bytes.data(), in.bytes.size(), blocks, ignored))
        for (const objfmt::DirectoryBlock& b : blocks)
          in.walk.insert(in.walk.end(), b.entries.begin(), b.entries.end());
      inputs.push_back(std::move(in));
      continue;
    }
    // A module entry belongs to the file entry before it; without one there is nothing to read it
    // from.
    if (inputs.empty()) continue;
    ReadModule r;
    r.input = inputs.size() - 1;
    r.offset = e.module_offset;
    const Input& in = inputs.back();
    objfmt::FormatError ignored;
    objfmt::read_module(in.bytes.data(), in.bytes.size(), e.module_offset, r.module, ignored);
    if (in.library && next_take < rec.takes.size()) r.take = next_take++;
    read.push_back(std::move(r));
  }
}

// The first module read before `before` that waits for the name.
const ReadModule* first_referrer(const std::vector<ReadModule>& read, size_t before, std::string_view name) {
  // The bound leaves out the module at `before` itself, so a module just taken is never named as
  // the one that wanted it.
  for (size_t i = 0; i < before && i < read.size(); ++i)
    if (wants(read[i].module, name)) return &read[i];
  return nullptr;
}

// The place in a library's walk of the entry a module was taken at.
std::optional<size_t> take_entry(const Input& in, const Take& t) {
  for (size_t i = 0; i < in.walk.size(); ++i)
    if (in.walk[i].block == t.block && in.walk[i].name == t.name) return i;
  return std::nullopt;
}

void tell_takes(std::FILE* out, const std::vector<Input>& inputs, const std::vector<ReadModule>& read,
                const TakeRecorder& rec) {
  // Runs forward once over all inputs. The modules lie grouped by input in rising order, as gather
  // numbers them: with main.o as input 0 and rt.lib as input 1, modules numbered 0, 1, 1 give
  // main.o the first and rt.lib the other two.
  size_t next = 0;
  for (size_t ii = 0; ii < inputs.size(); ++ii) {
    const Input& in = inputs[ii];
    const bool any = next < read.size() && read[next].input == ii;
    if (!any) {
      // A library walked without taking anything is told too: the reader
      // looking for a module learns that the walk went past it.
      if (in.library)
        std::fprintf(out, "%s: library, walked once\n  takes nothing: no module defines a name wanted then\n",
                     in.file.c_str());
      continue;
    }
    std::fprintf(out, "%s: %s\n", in.file.c_str(), in.library ? "library, walked once" : "read whole");
    for (; next < read.size() && read[next].input == ii; ++next) {
      const ReadModule& r = read[next];
      if (!r.take) {
        std::fprintf(out, "  module %s\n", module_label(in, r.module).c_str());
        continue;
      }
      const Take& t = rec.takes[*r.take];
      const std::string name(objfmt::name_text(t.name));
      // Only modules read earlier can have caused the take. If none of them asks for the name, it
      // is put down to a common block.
      const ReadModule* by = first_referrer(read, next, name);
      std::fprintf(out, "  takes %s (block %u) for %s, wanted by %s\n", module_label(in, r.module).c_str(), t.block,
                   quoted(objfmt::printable_name(t.name)).c_str(),
                   by ? module_label(inputs[by->input], by->module).c_str() : "a common block of unknown size");
    }
  }
}

// Why a name no module of the link defined stays so, for each library that
// holds a module defining it.
void tell_passed_over(std::FILE* out, const std::vector<Input>& inputs, const std::vector<ReadModule>& read,
                      const TakeRecorder& rec, std::string_view name) {
  // Here every module read is searched, and the earliest one that wants the name decides which
  // reason is given below.
  const ReadModule* by = first_referrer(read, read.size(), name);
  std::fprintf(out, "  %s, wanted by %s\n", quoted(name).c_str(),
               by ? module_label(inputs[by->input], by->module).c_str() : "(no module read)");
  for (size_t li = 0; li < inputs.size(); ++li) {
    const Input& lib = inputs[li];
    // A library may hold several entries for the name; each gets a line of its own.
    for (size_t k = 0; k < lib.walk.size(); ++k) {
      if (objfmt::name_text(lib.walk[k].name) != name) continue;
      objfmt::ObjectModule definer;
      objfmt::FormatError ignored;
      objfmt::read_module(lib.bytes.data(), lib.bytes.size(), uint64_t{lib.walk[k].block} * objfmt::kLibraryBlockSize,
                          definer, ignored);
      std::fprintf(out, "    %s defines it at entry %zu of the walk; ", module_label(lib, definer).c_str(), k);
      // For "rt.lib main.o", the library is input 0 and the module that wants the name is in input
      // 1: 1 > 0, so the walk was over before the name was wanted.
      if (!by || by->input > li) {
        std::fprintf(out, "the name was first wanted after %s was walked (name the library again later)\n",
                     lib.file.c_str());
      } else if (by->input == li && by->take) {
        // The module that wants the name came out of this same library. Its own entry number is
        // shown so that it can be compared with the definer's entry k above.
        const std::optional<size_t> at = take_entry(lib, rec.takes[*by->take]);
        std::fprintf(out, "the walk had passed it when %s was taken at entry %s (put the definer behind it)\n",
                     module_label(lib, by->module).c_str(), at ? std::to_string(*at).c_str() : "?");
      } else {
        std::fprintf(out, "the walk did not take it\n");
      }
    }
  }
}

// Collects from two lists: externals for which the linker's stays_undefined holds, and common
// blocks whose value, the size, is still 0. Each list ends at a null link or at an unnamed entry.
std::vector<std::string> undefined_names(const linker::LinkContext& ctx) {
  std::vector<std::string> names;
  const linker::SymbolTable& st = ctx.symbols;
  for (const linker::SymbolEntry* e = st.extern_head.next; e && !e->unnamed(); e = e->next)
    if (linker::stays_undefined(*e)) names.emplace_back(objfmt::name_text(e->name));
  for (const linker::SymbolEntry* e = st.common_head.next; e && !e->unnamed(); e = e->next)
    if (e->value == 0) names.emplace_back(objfmt::name_text(e->name));
  return names;
}

// The linker's messages, caught in a file of their own.
struct Captured {
  // Can be null when no scratch file can be made; the destructor and show both allow for that.
  std::FILE* f = std::tmpfile();
  ~Captured() {
    if (f) std::fclose(f);
  }
  void show(std::FILE* out) const {
    if (!f) return;
    // The linker wrote through the same stream, so its buffer is flushed and the position set back
    // before reading.
    std::fflush(f);
    std::rewind(f);
    char line[512];
    bool at_start = true;
    while (std::fgets(line, sizeof line, f)) {
      if (at_start) std::fputs("linker: ", out);
      std::fputs(line, out);
      const size_t n = std::char_traits<char>::length(line);
      // A line longer than the buffer arrives in pieces. Only a piece that follows a line end gets
      // the "linker: " prefix, so a long line is marked once.
      at_start = n > 0 && line[n - 1] == '\n';
    }
    // Closes a last line that had no line end; with nothing caught, at_start is still true and
    // nothing is printed.
    if (!at_start) std::fputc('\n', out);
  }
};

}  // namespace

void explain_link(std::FILE* out, objfmt::ToolMessages& msg, const std::vector<std::string>& words) {
  // Declared before the context, so the file stays open for as long as the context that writes to
  // it exists.
  Captured said;
  if (!said.f) msg.fail("cannot make a scratch file for the linker's messages");
  linker::LinkContext ctx;
  TakeRecorder rec;
  ctx.out = said.f;
  ctx.search_observer = &rec;
  bool stopped = false;
  try {
    // The symbol table, library prefix and pass number are set before parse_args, which does the
    // reading of the inputs.
    ctx.symbols.init_symbols();
    linker::set_lib_prefix(ctx);
    ctx.pass = 1;
    linker::CommandLine(ctx, words).parse_args();
  } catch (const linker::LinkAbort&) {
    // The inputs noted before the stop are still told below.
    stopped = true;
  }
  std::vector<Input> inputs;
  std::vector<ReadModule> read;
  gather(ctx, rec, inputs, read);
  tell_takes(out, inputs, read, rec);
  // After a stop the rest of the command line was not read, and a name open now might have been
  // defined there, so no undefined names are listed.
  if (!stopped) {
    const std::vector<std::string> undefined = undefined_names(ctx);
    std::fprintf(out, undefined.empty() ? "no name stays undefined\n" : "undefined after pass 1:\n");
    for (const std::string& n : undefined) tell_passed_over(out, inputs, read, rec, n);
  }
  said.show(out);
  if (stopped) msg.error("the link stops in pass 1 (the linker's message is above)");
}

}  // namespace zldump
