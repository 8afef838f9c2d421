/*
 * Holds a library in memory as members and directory entries, and turns files into that form and
 * back. Reading cuts each module out of its file and parses the copy again, so a Member stands on
 * its own. Entries point to members by index, so every operation that adds, removes or moves
 * members must also keep the entries' indexes right. The order of the entries is kept apart from
 * that of the members, and library_bytes hands both on as they stand.
 */
#include "librarian/archive.h"

#include <algorithm>
#include <map>
#include <set>

#include "objfmt/library.h"

namespace zlar {

namespace {

using objfmt::Bytes;
using objfmt::FormatError;

// The bytes a module takes with it: at least what a reader looks at, and
// as far as its module_length reaches, but never into the next thing in the
// file (another module, a directory block) unless the module itself runs on.
Member take_member(const Bytes& file, const objfmt::ObjectModule& m, uint64_t boundary) {
  // The boundary must lie behind m.offset, or this unsigned subtraction would wrap; both callers
  // see to that.
  const uint64_t room = std::min<uint64_t>(boundary, file.size()) - m.offset;
  // With the module at 0x200, the boundary at 0x400, extent 0x180 and module_length 0x300, room is
  // 0x200 and so 0x200 bytes are taken.
  uint64_t length = std::min<uint64_t>(std::max<uint64_t>(m.extent, m.header.module_length), room);
  // A module whose items came to their end is known to need its whole extent, even past the
  // boundary: with extent 0x250 in the case above, 0x250 bytes are taken.
  if (m.items_ended) length = std::max<uint64_t>(length, m.extent);
  Member member;
  // Reading the copy at offset 0 makes the offsets in member.module count from its own first byte,
  // and shows whether the cut left enough to parse.
  const auto copy = [&](uint64_t n) {
    member.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(m.offset),
                        file.begin() + static_cast<std::ptrdiff_t>(m.offset + n));
    FormatError ignored;
    return objfmt::read_module(member.bytes.data(), member.bytes.size(), 0, member.module, ignored);
  };
  // Records that lie behind the next module go along with their own.
  if (!copy(length)) copy(m.extent);
  return member;
}

// A name defined by several records is listed once, at its first place, so a module gets no double
// directory entries.
std::vector<objfmt::Name8> defined_names(const objfmt::ObjectModule& m) {
  std::vector<objfmt::Name8> names;
  for (const objfmt::SymbolRecord& r : m.symbols)
    if (r.defines_name() && std::find(names.begin(), names.end(), r.name) == names.end()) names.push_back(r.name);
  return names;
}

}  // namespace

std::string member_name(const Member& m) {
  const std::string name = objfmt::printable_name(m.module.header.name);
  return name.empty() ? "(unnamed)" : name;
}

bool read_library(const Bytes& file, Archive& archive, FormatError& error) {
  archive = Archive{};
  std::vector<objfmt::DirectoryBlock> blocks;
  if (!objfmt::read_directory(file.data(), file.size(), blocks, error)) return false;

  // Every place a module ends at the latest: the start of any module or
  // directory block behind it, or the end of the file.
  std::set<uint64_t> starts{file.size()};
  for (const objfmt::DirectoryBlock& b : blocks) {
    // Directory blocks count as boundaries too, since they may lie between modules.
    starts.insert(uint64_t{b.block} * objfmt::kLibraryBlockSize);
    for (const objfmt::DirectoryEntry& e : b.entries) starts.insert(uint64_t{e.block} * objfmt::kLibraryBlockSize);
  }

  std::vector<objfmt::ObjectModule> modules;
  if (!objfmt::read_library_modules(file.data(), file.size(), blocks, modules, error)) return false;
  // Several entries may name the same block; they all lead to the one member made from it.
  std::map<uint64_t, size_t> member_at;
  for (const objfmt::ObjectModule& m : modules) {
    member_at[m.offset] = archive.members.size();
    archive.members.push_back(take_member(file, m, *starts.upper_bound(m.offset)));
  }
  for (const objfmt::DirectoryBlock& b : blocks)
    for (const objfmt::DirectoryEntry& e : b.entries)
      archive.entries.push_back(Entry{e.name, member_at.at(uint64_t{e.block} * objfmt::kLibraryBlockSize)});
  return true;
}

bool read_object_modules(const Bytes& file, std::vector<Member>& members, FormatError& error) {
  std::vector<objfmt::ObjectModule> modules;
  if (!objfmt::read_object_file(file.data(), file.size(), modules, error)) return false;
  members.clear();
  for (size_t i = 0; i < modules.size(); ++i) {
    // The next module's start is used only when it lies behind this one; otherwise the end of the
    // file is the boundary.
    const uint64_t next = i + 1 < modules.size() ? modules[i + 1].offset : file.size();
    members.push_back(take_member(file, modules[i], next > modules[i].offset ? next : file.size()));
  }
  return true;
}

bool add_or_replace(Archive& archive, Member member) {
  // Taken now because `member` is moved from on both paths below.
  const std::vector<objfmt::Name8> names = defined_names(member.module);
  const auto same = std::find_if(archive.members.begin(), archive.members.end(), [&](const Member& m) {
    return objfmt::name_text(m.module.header.name) == objfmt::name_text(member.module.header.name);
  });
  if (same == archive.members.end()) {
    archive.members.push_back(std::move(member));
    for (const objfmt::Name8& n : names) archive.entries.push_back(Entry{n, archive.members.size() - 1});
    return false;
  }
  const size_t index = static_cast<size_t>(same - archive.members.begin());
  *same = std::move(member);
  // The new entries take the place of the old module's first entry.
  auto first =
      std::find_if(archive.entries.begin(), archive.entries.end(), [&](const Entry& e) { return e.member == index; });
  // This position outlives the erasure, since the entries before it belong to other members. With
  // entries for members 0 1 0 1, replacing member 1 by a module with two names gives at = 1 and
  // again 0 1 1 0 once the new ones are in. A module that had no entry gets its new ones at the
  // end.
  const size_t at = static_cast<size_t>(first - archive.entries.begin());
  std::erase_if(archive.entries, [&](const Entry& e) { return e.member == index; });
  std::vector<Entry> fresh;
  for (const objfmt::Name8& n : names) fresh.push_back(Entry{n, index});
  archive.entries.insert(archive.entries.begin() + static_cast<std::ptrdiff_t>(std::min(at, archive.entries.size())),
                         fresh.begin(), fresh.end());
  return true;
}

bool remove_member(Archive& archive, std::string_view name) {
  const objfmt::Name8 wanted = objfmt::name_from(name);
  const auto it = std::find_if(archive.members.begin(), archive.members.end(), [&](const Member& m) {
    return objfmt::name_text(m.module.header.name) == objfmt::name_text(wanted);
  });
  if (it == archive.members.end()) return false;
  const size_t index = static_cast<size_t>(it - archive.members.begin());
  archive.members.erase(it);
  std::erase_if(archive.entries, [&](const Entry& e) { return e.member == index; });
  // Members behind the removed one have moved down by one place.
  for (Entry& e : archive.entries)
    if (e.member > index) --e.member;
  return true;
}

// `order` must hold every old index exactly once: one left out loses its module and entries, and
// one repeated would find a member already moved from. With order 2 0 1, old member 2 becomes 0
// and its entries come first, in the order they had among themselves.
void reorder(Archive& archive, const std::vector<size_t>& order) {
  Archive out;
  for (size_t old_index : order) {
    out.members.push_back(std::move(archive.members[old_index]));
    for (const Entry& e : archive.entries)
      if (e.member == old_index) out.entries.push_back(Entry{e.name, out.members.size() - 1});
  }
  archive = std::move(out);
}

// Entry indexes carry over unchanged because `modules` is filled in member order.
bool library_bytes(const Archive& archive, Bytes& out, FormatError& error) {
  std::vector<Bytes> modules;
  for (const Member& m : archive.members) modules.push_back(m.bytes);
  std::vector<objfmt::LibraryEntry> entries;
  for (const Entry& e : archive.entries) entries.push_back(objfmt::LibraryEntry{e.name, e.member});
  return objfmt::write_library(modules, entries, out, error);
}

Bytes object_file_bytes(const Member& m) {
  Bytes out = m.bytes;
  // Alone in a file, a module must not seem to be followed by another
  // inside its own bytes.
  objfmt::ModuleHeader h = objfmt::decode_header(out.data());
  if (h.module_length != 0 && h.module_length < out.size()) {
    // A length of 0x80 in a module of 0x90 bytes becomes 0x90. A size that does not fit the 16-bit
    // field is stored as 0, the value the test above leaves alone.
    h.module_length = out.size() <= 0xFFFF ? static_cast<uint16_t>(out.size()) : 0;
    objfmt::encode_header(h, out.data());
  }
  return out;
}

// `index` is used only for a module without a name: index 2 gives "module3.o".
std::string extract_name(const Member& m, size_t index) {
  std::string name;
  for (char c : objfmt::name_text(m.module.header.name)) {
    // A dot is kept except as the first character, so ".x" becomes "_x.o" and "a/b" becomes
    // "a_b.o".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '$' || c == '-' || (c == '.' && !name.empty());
    name.push_back(plain ? c : '_');
  }
  if (name.empty()) name = "module" + std::to_string(index + 1);
  return name + ".o";
}

}  // namespace zlar
