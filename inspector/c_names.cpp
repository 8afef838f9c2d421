/*
 * Finds the names file that belongs to an input and turns stored names into a note with the long C
 * name.
 */
#include "inspector/c_names.h"

#include <filesystem>

#include "objfmt/file_bytes.h"

namespace zldump {

std::optional<objfmt::NameMap> load_c_names(const std::string& path, objfmt::ToolMessages& msg) {
  const std::string names = objfmt::names_path_for(path);
  std::error_code ec;
  // An input that maps to its own path would be read as its own map. A missing file is normal and
  // stays silent, unlike the two failures below.
  if (names == path || !std::filesystem::is_regular_file(names, ec)) return std::nullopt;
  objfmt::Bytes bytes;
  std::string why;
  if (!objfmt::read_file(names, bytes, why)) {
    msg.error(names + ": cannot read: " + why);
    return std::nullopt;
  }
  objfmt::NameMap map;
  if (!objfmt::parse_name_map(std::string(bytes.begin(), bytes.end()), map, why)) {
    msg.error(names + ": " + why);
    return std::nullopt;
  }
  return map;
}

std::string c_name_note(const objfmt::NameMap* map, const objfmt::Name8& stored, objfmt::NameEntry::Kind kind) {
  if (!map) return "";
  std::string full = map->full_name(objfmt::name_text(stored), kind);
  // A global with no entry of its own kind is looked up again as a start-up routine; other kinds
  // get one lookup.
  if (full.empty() && kind == objfmt::NameEntry::kGlobal)
    full = map->full_name(objfmt::name_text(stored), objfmt::NameEntry::kInit);
  if (full.empty()) return "";
  return kind == objfmt::NameEntry::kGlobal && objfmt::is_init_routine_name(objfmt::name_text(stored))
             ? "  (start-up routine of " + full + ")"
             : "  (" + full + ")";
}

}  // namespace zldump
