/*
 * Reads a whole file into memory, tells its kind, splits it into modules and prints them either in
 * full or as a list of global names. Both entry points take the same path: read_input, kind_text,
 * modules_of, then the names file beside the input. A format error from modules_of does not end
 * the run at once: what was read before the fault is printed first and the error is reported last.
 */
#include "inspector/file_dump.h"

#include <vector>

#include "inspector/c_names.h"
#include "inspector/module_dump.h"
#include "objfmt/file_bytes.h"
#include "objfmt/library.h"
#include "objfmt/module.h"

namespace zldump {

namespace {

using objfmt::Bytes;
using objfmt::FormatError;
using objfmt::ToolMessages;

bool read_input(ToolMessages& msg, const std::string& path, Bytes& file) {
  std::string why;
  if (objfmt::read_file(path, file, why)) return true;
  msg.error(path + ": cannot read: " + why);
  return false;
}

// The modules of a file in the order a reader meets them: an object file's
// back to back, a library's in directory order, each block once.
bool modules_of(const Bytes& file, std::vector<objfmt::ObjectModule>& modules,
                std::vector<objfmt::DirectoryBlock>* directory, FormatError& error) {
  // Root-symbol modules are read like object files. An unknown kind would come this way too, but
  // both callers turn it down through kind_text first.
  if (objfmt::classify_file(file.data(), file.size()) != objfmt::FileKind::kLibrary)
    return objfmt::read_object_file(file.data(), file.size(), modules, error);
  std::vector<objfmt::DirectoryBlock> blocks;
  if (!objfmt::read_directory(file.data(), file.size(), blocks, error)) return false;
  // Handed over before the modules are read, so that the caller can still print the directory when
  // one of them is damaged.
  if (directory) *directory = blocks;
  return objfmt::read_library_modules(file.data(), file.size(), blocks, modules, error);
}

// The entry index runs on across blocks: if the first block holds 3 entries, the next one starts
// at [3].
void dump_directory(std::FILE* out, const std::vector<objfmt::DirectoryBlock>& blocks) {
  size_t index = 0;
  for (const objfmt::DirectoryBlock& b : blocks) {
    std::fprintf(out, "\ndirectory block %u at offset 0x%x: magic 0x%04x  next_block %u  entries %zu%s%s\n", b.block,
                 b.block * objfmt::kLibraryBlockSize, b.magic, b.next_block, b.entries.size(),
                 b.ends_directory ? "  (an entry of block 0 ends the directory)" : "",
                 b.cut_short ? "  (cut short by the end of the file)" : "");
    for (const objfmt::DirectoryEntry& e : b.entries)
      std::fprintf(out, "  [%zu] %-8s block %u (offset 0x%x)\n", index++, objfmt::printable_name(e.name).c_str(),
                   e.block, e.block * objfmt::kLibraryBlockSize);
  }
}

// Null stands for an unknown kind; the callers use it as the test for a file they cannot show.
const char* kind_text(const Bytes& file) {
  switch (objfmt::classify_file(file.data(), file.size())) {
    case objfmt::FileKind::kObject: return "object file";
    case objfmt::FileKind::kRoot: return "root-symbol module";
    case objfmt::FileKind::kLibrary: return "library";
    case objfmt::FileKind::kUnknown: break;
  }
  return nullptr;
}

// nm's letters: upper case for what a module defines, U for what it waits for.
char type_letter(uint8_t type) {
  // Indexed by the type number, so the order of the letters must follow the type constants. The
  // comparison keeps larger values from reading past the string.
  static const char letters[] = "?ATDCAAUWB";
  return type <= objfmt::kUdata ? letters[type] : '?';
}

}  // namespace

void dump_file(std::FILE* out, ToolMessages& msg, const std::string& path) {
  Bytes file;
  if (!read_input(msg, path, file)) return;
  const char* kind = kind_text(file);
  if (!kind) {
    msg.error(path + ": not an object file, root-symbol module or library");
    return;
  }
  std::vector<objfmt::ObjectModule> modules;
  std::vector<objfmt::DirectoryBlock> directory;
  FormatError error;
  // A false result is kept for later. The heading then says "2 modules read" instead of "2
  // modules", and the error follows after the dump.
  const bool whole = modules_of(file, modules, &directory, error);
  std::fprintf(out, "%s: %s, %zu module%s%s\n", path.c_str(), kind, modules.size(), modules.size() == 1 ? "" : "s",
               whole ? "" : " read");
  dump_directory(out, directory);
  const std::optional<objfmt::NameMap> names = load_c_names(path, msg);
  for (const objfmt::ObjectModule& m : modules) {
    // A module at fault in its items is dumped up to the fault, which the
    // dump then reports itself.
    if (!m.records_read) break;
    FormatError item_error;
    // A fault in the items ends the dump here, so the error kept from modules_of is not reported
    // on top of it.
    if (!dump_module(out, file, m, item_error, names ? &*names : nullptr)) {
      msg.error(ToolMessages::at(path, item_error));
      return;
    }
  }
  if (!whole) msg.error(ToolMessages::at(path, error));
}

void list_names(std::FILE* out, ToolMessages& msg, const std::string& path, bool name_files) {
  Bytes file;
  if (!read_input(msg, path, file)) return;
  if (!kind_text(file)) {
    msg.error(path + ": not an object file, root-symbol module or library");
    return;
  }
  std::vector<objfmt::ObjectModule> modules;
  FormatError error;
  const bool whole = modules_of(file, modules, nullptr, error);
  if (name_files) std::fprintf(out, "\n%s:\n", path.c_str());
  const std::optional<objfmt::NameMap> names = load_c_names(path, msg);
  const objfmt::NameMap* map = names ? &*names : nullptr;
  for (const objfmt::ObjectModule& m : modules) {
    if (modules.size() > 1) std::fprintf(out, "%s:\n", module_name(m.header).c_str());
    for (const objfmt::SymbolRecord& r : m.symbols) {
      if (!r.is_global()) continue;
      const uint8_t type = r.effective_type();
      // Only an external with value 0 is printed without a number. One with a value, say 0x40,
      // takes the other branch and shows 0040 in front of its letter.
      if (type == objfmt::kExternal && r.value == 0)
        std::fprintf(out, "     U %s%s\n", objfmt::printable_name(r.name).c_str(),
                     c_name_note(map, r.name, objfmt::NameEntry::kGlobal).c_str());
      else
        std::fprintf(out, "%04x %c %s%s\n", r.value, type_letter(type), objfmt::printable_name(r.name).c_str(),
                     c_name_note(map, r.name, objfmt::NameEntry::kGlobal).c_str());
    }
  }
  if (!whole) msg.error(ToolMessages::at(path, error));
}

}  // namespace zldump
