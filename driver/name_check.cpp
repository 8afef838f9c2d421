#include "driver/name_check.h"

#include <set>

#include "objfmt/file_bytes.h"
#include "objfmt/library.h"
#include "objfmt/long_names.h"
#include "objfmt/module.h"

namespace zlcc {

namespace {

std::string name_of(const objfmt::SymbolRecord& s) {
  std::string name;
  for (uint8_t c : s.name) {
    if (c == 0) break;
    name += static_cast<char>(c);
  }
  return name;
}

// The global names the modules of the file store, in order: every module
// of an object file, or every module a library's directory leads to.
std::vector<std::string> stored_globals(const objfmt::Bytes& bytes) {
  std::vector<objfmt::ObjectModule> modules;
  objfmt::FormatError fault;
  if (objfmt::classify_file(bytes.data(), bytes.size()) == objfmt::FileKind::kLibrary) {
    std::vector<objfmt::DirectoryBlock> blocks;
    if (objfmt::read_directory(bytes.data(), bytes.size(), blocks, fault))
      objfmt::read_library_modules(bytes.data(), bytes.size(), blocks, modules, fault);
  } else {
    objfmt::read_object_file(bytes.data(), bytes.size(), modules, fault);
  }
  std::vector<std::string> names;
  for (const objfmt::ObjectModule& m : modules)
    for (const objfmt::SymbolRecord& s : m.symbols)
      if (s.is_global()) names.push_back(name_of(s));
  return names;
}

// One source of names: the file's map, when it has one, and its stored
// global names that the map does not stand for.
bool read_source(const std::string& path, const std::string& shown, objfmt::NameSource& source) {
  source.source = shown;
  objfmt::Bytes text;
  std::string why;
  const std::string map_path = objfmt::names_path_for(path);
  if (objfmt::read_file(map_path, text, why)) {
    std::string fault;
    if (!objfmt::parse_name_map(std::string(text.begin(), text.end()), source.map, fault))
      return error(map_path + ": " + fault);
  }
  std::set<std::string> mapped;
  for (const objfmt::NameEntry& e : source.map.entries) mapped.insert(e.stored);
  objfmt::Bytes bytes;
  if (!objfmt::read_file(path, bytes, why, objfmt::FileKinds::kRegularOnly))
    return true;  // the linker tells of a file it cannot read
  for (const std::string& name : stored_globals(bytes))
    if (!mapped.count(name)) source.plain_names.push_back(name);
  return true;
}

}  // namespace

bool check_long_names(const Build& b, const std::vector<std::string>& extra_inputs) {
  std::vector<objfmt::NameSource> sources;
  for (const LinkInput& in : b.link_inputs) {
    sources.emplace_back();
    if (!read_source(in.path, in.shown, sources.back())) return false;
  }
  for (const std::string& path : extra_inputs) {
    sources.emplace_back();
    if (!read_source(path, path, sources.back())) return false;
  }
  const std::vector<objfmt::NameCollision> collisions = objfmt::find_collisions(sources);
  for (const objfmt::NameCollision& c : collisions) error(objfmt::collision_message(c));
  return collisions.empty();
}

}  // namespace zlcc
