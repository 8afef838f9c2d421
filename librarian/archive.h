// A library as the librarian holds it: the modules in file order, and the
// directory as a list of entries in walk order, each naming a module. The
// order of the entries is kept as it was read, so a library from another
// tool is written back with the same walk; only the modules touched by an
// operation, or a reordering, change it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "objfmt/module.h"

namespace zlar {

struct Member {
  objfmt::Bytes bytes;          // the module as it lies in its file, header first
  objfmt::ObjectModule module;  // read from `bytes`, offsets from its first byte
};

struct Entry {
  objfmt::Name8 name{};
  size_t member = 0;
};

struct Archive {
  std::vector<Member> members;
  std::vector<Entry> entries;
};

// The module name for a reader ("(unnamed)" for a root-symbol module's).
std::string member_name(const Member& m);

// Reads a library file. Each module is found through the directory and kept
// with the bytes it occupies up to the next module or directory block.
bool read_library(const objfmt::Bytes& file, Archive& archive, objfmt::FormatError& error);
// The modules of an object file, each with the bytes up to the next one.
bool read_object_modules(const objfmt::Bytes& file, std::vector<Member>& members, objfmt::FormatError& error);

// Adds a module, or replaces the first of the same name in its place; its
// entries are the global names it defines, in record order, once each.
// Returns true when it replaced one.
bool add_or_replace(Archive& archive, Member member);
// Removes the first module of that name with its entries; false when none has it.
bool remove_member(Archive& archive, std::string_view name);
// The modules' entries regrouped, each module's behind the one before, for
// a new module order (`order` holds member indexes).
void reorder(Archive& archive, const std::vector<size_t>& order);

// The library file.
bool library_bytes(const Archive& archive, objfmt::Bytes& out, objfmt::FormatError& error);
// A module as an object file of its own.
objfmt::Bytes object_file_bytes(const Member& m);
// The name to extract a module to: its name with ".o", characters that do
// not belong in a file name replaced by "_".
std::string extract_name(const Member& m, size_t index);

}  // namespace zlar
