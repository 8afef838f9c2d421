// Names longer than the format keeps.
//
// A symbol or module name of the format has 8 characters. A name that does
// not fit (more than 8 characters, or a character outside printable ASCII,
// which the linker's listings cannot show) is stored as a short name made by
// one rule, the same in every module and every run:
//
//   the first two characters of the name after its leading underscores
//   (padded with '_' when fewer remain), then '~', then five base-32 digits
//   (0-9, a-v) of the low 25 bits of the FNV-1a hash (32 bits) of the whole
//   name, most significant digit first.
//
// `___sdcc_call_hl` becomes `sd~` and five digits; `___sdcc_call_iy` gets
// other digits. No name that fits has a '~' at its third place unless it is
// written so, and the collision check below sees those too.
//
// The long names of an object file are kept beside it, in a text file
// named like the object with `.names` for its extension (`prog.o` ->
// `prog.names`): one line per name, `KIND SHORT LONG`, KIND being `module`
// (the module's own name), `global` (a public or external symbol) or `init`
// (the module's start-up routine, whose LONG is the module's long name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace objfmt {

// Whether a name can be stored as it is: 1 to 8 printable ASCII characters
// (0x21 to 0x7E).
bool name_fits(std::string_view name);

// The name as it is stored: the name itself when it fits, else its short name.
std::string stored_name(std::string_view name);

// The short name of the rule above, whether or not the name fits.
std::string short_name(std::string_view name);

// The name of a module's start-up routine: `?gs` and the five base-32 digits
// of the hash of the module's (long) name.
std::string init_routine_name(std::string_view module_name);

// Whether a stored name is a start-up routine's (`?gs` and five digits).
bool is_init_routine_name(std::string_view stored);

struct NameEntry {
  enum Kind : uint8_t { kModule, kGlobal, kInit } kind = kGlobal;
  std::string stored;
  std::string full;
};

struct NameMap {
  std::vector<NameEntry> entries;

  // The full name of a stored name of this kind; empty when none is mapped.
  std::string full_name(std::string_view stored, NameEntry::Kind kind) const;
};

// The side file of an object: its last path component's extension replaced
// with `.names` (added when it has none).
std::string names_path_for(std::string_view object_path);

std::string format_name_map(const NameMap& map);
// False, with the line number and what is wrong, when the text is no map.
bool parse_name_map(std::string_view text, NameMap& map, std::string& error);

// Two names of a link that are stored alike.
struct NameCollision {
  std::string stored;
  std::string first, first_source;
  std::string second, second_source;
};

// One source of names of a link: an object file's map and the global names
// it stores as they are (those that fit). A plain name counts as its own
// full name.
struct NameSource {
  std::string source;  // for messages: the object or library file
  NameMap map;
  std::vector<std::string> plain_names;
};

// The names of an object file or library (its global symbol records) with
// the names file beside it, if there is one: what the collision check needs
// of one input of a link. False, with why, when a file cannot be read or is
// no object file, library or names file.
bool load_name_source(const std::string& path, NameSource& out, std::string& why);

// Every stored name that two different full names share across the sources
// (global names and module names are checked, each against its own kind;
// start-up routines against global names). In the order met.
std::vector<NameCollision> find_collisions(const std::vector<NameSource>& sources);

// "stored name NAME stands for both FIRST (in A) and SECOND (in B)".
std::string collision_message(const NameCollision& c);

}  // namespace objfmt
