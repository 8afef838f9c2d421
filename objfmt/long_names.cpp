// The short names of long names, their side file and the collision check.
#include "objfmt/long_names.h"

#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "objfmt/file_bytes.h"
#include "objfmt/library.h"
#include "objfmt/module.h"

namespace objfmt {

namespace {

constexpr size_t kStoredLength = 8;
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";

uint32_t fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (const char c : s) {
    // The cast keeps a byte above 0x7F from being sign-extended where char is signed, which would
    // give other hashes on other platforms.
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// Five base-32 digits of the low 25 bits of the name's hash.
std::string hash_digits(std::string_view name) {
  // The mask leaves 25 bits, five for each digit. The loop takes the lowest digit first and stores
  // it last: a value of 33 is 1 * 32 + 1 and gives "00011".
  const uint32_t h = fnv1a(name) & 0x1FFFFFFu;
  std::string out(5, '0');
  for (int i = 0; i < 5; ++i) out[static_cast<size_t>(4 - i)] = kDigits[(h >> (5 * i)) & 31];
  return out;
}

// Space is left out on purpose of the format: the names file separates its fields with spaces, so
// a stored name must not hold one.
bool printable(char c) { return c >= 0x21 && c <= 0x7E; }

// These words must match the ones parse_name_map accepts, or a written map could not be read back.
const char* kind_word(NameEntry::Kind k) {
  switch (k) {
    case NameEntry::kModule: return "module";
    case NameEntry::kInit: return "init";
    case NameEntry::kGlobal: break;
  }
  return "global";
}

}  // namespace

bool name_fits(std::string_view name) {
  if (name.empty() || name.size() > kStoredLength) return false;
  for (const char c : name)
    if (!printable(c)) return false;
  return true;
}

// The result has 2 + 1 + 5 = 8 printable characters and so passes name_fits itself. The skipped
// underscores still count in the hash, so names that differ just in them normally get different
// digits. A name of underscores alone starts with "__~".
std::string short_name(std::string_view name) {
  size_t from = 0;
  while (from < name.size() && name[from] == '_') ++from;
  std::string out;
  for (size_t i = from; i < name.size() && out.size() < 2; ++i) out += printable(name[i]) ? name[i] : '_';
  while (out.size() < 2) out += '_';
  return out + '~' + hash_digits(name);
}

std::string stored_name(std::string_view name) { return name_fits(name) ? std::string(name) : short_name(name); }

std::string init_routine_name(std::string_view module_name) { return "?gs" + hash_digits(module_name); }

// Tests the form alone, so an ordinary symbol spelled this way passes too. The length test comes
// first because substr(3) throws on a shorter name.
bool is_init_routine_name(std::string_view stored) {
  if (stored.size() != kStoredLength || stored.substr(0, 3) != "?gs") return false;
  for (const char c : stored.substr(3))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'v'))) return false;
  return true;
}

// The search is linear and the first matching entry wins. The kind must match as well, since a
// module and a global may share a stored name.
std::string NameMap::full_name(std::string_view stored, NameEntry::Kind kind) const {
  for (const NameEntry& e : entries)
    if (e.kind == kind && e.stored == stored) return e.full;
  return {};
}

// A period counts as an extension mark just when it lies behind the first character of the last
// component: "lib.d/prog" becomes "lib.d/prog.names", "a/.x" becomes "a/.x.names", and
// "prog.tar.o" becomes "prog.tar.names".
std::string names_path_for(std::string_view object_path) {
  const size_t slash = object_path.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = object_path.rfind('.');
  // A period that begins the last component starts no extension.
  const bool has_extension = dot != std::string_view::npos && dot > start;
  return std::string(object_path.substr(0, has_extension ? dot : object_path.size())) + ".names";
}

std::string format_name_map(const NameMap& map) {
  std::string out;
  for (const NameEntry& e : map.entries) {
    out += kind_word(e.kind);
    out += ' ';
    out += e.stored;
    out += ' ';
    out += e.full;
    out += '\n';
  }
  return out;
}

bool parse_name_map(std::string_view text, NameMap& map, std::string& error) {
  map.entries.clear();
  int line_number = 0;
  while (!text.empty()) {
    // Counted before empty lines are skipped, so that messages give the line's place in the text.
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    const size_t a = line.find(' ');
    // Only the first two spaces split the line, so a long name may contain spaces. A missing first
    // space carries over into b, and the one test below covers both, along with an empty long
    // name.
    const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos || b + 1 >= line.size()) {
      error = "line " + std::to_string(line_number) + ": not KIND SHORT LONG";
      return false;
    }
    NameEntry e;
    const std::string_view kind = line.substr(0, a);
    if (kind == "module")
      e.kind = NameEntry::kModule;
    else if (kind == "global")
      e.kind = NameEntry::kGlobal;
    else if (kind == "init")
      e.kind = NameEntry::kInit;
    else {
      error = "line " + std::to_string(line_number) + ": unknown kind '" + std::string(kind) + "'";
      return false;
    }
    e.stored = std::string(line.substr(a + 1, b - a - 1));
    e.full = std::string(line.substr(b + 1));
    // Also refuses two spaces after the kind, which leave an empty stored name. Entries of earlier
    // lines stay in the map on failure.
    if (!name_fits(e.stored)) {
      error = "line " + std::to_string(line_number) + ": '" + e.stored + "' is no stored name";
      return false;
    }
    map.entries.push_back(std::move(e));
  }
  return true;
}

bool load_name_source(const std::string& path, NameSource& out, std::string& why) {
  out = NameSource{path, {}, {}};
  Bytes file;
  if (!read_file(path, file, why)) return false;
  std::vector<ObjectModule> modules;
  FormatError error;
  bool whole = false;
  switch (classify_file(file.data(), file.size())) {
    case FileKind::kObject:
    case FileKind::kRoot: whole = read_object_file(file.data(), file.size(), modules, error); break;
    case FileKind::kLibrary: {
      std::vector<DirectoryBlock> blocks;
      whole = read_directory(file.data(), file.size(), blocks, error) &&
              read_library_modules(file.data(), file.size(), blocks, modules, error);
      break;
    }
    case FileKind::kUnknown: why = "not an object file or library"; return false;
  }
  if (!whole) {
    why = "at offset " + std::to_string(error.offset) + ": " + error.message;
    return false;
  }
  const std::string names = names_path_for(path);
  std::error_code ec;
  // The first test keeps an input that itself ends in ".names" from being taken as its own map.
  // With the error code passed, a path that cannot be examined counts as having no names file
  // instead of throwing.
  if (names != path && std::filesystem::is_regular_file(names, ec)) {
    Bytes text;
    if (!read_file(names, text, why)) return false;
    if (!parse_name_map(std::string(text.begin(), text.end()), out.map, why)) {
      why = names + ": " + why;
      return false;
    }
  }
  // Module entries stay out of this set because module names do not clash with symbols.
  std::set<std::string> mapped, plain;
  for (const NameEntry& e : out.map.entries)
    if (e.kind != NameEntry::kModule) mapped.insert(e.stored);
  for (const ObjectModule& m : modules)
    for (const SymbolRecord& r : m.symbols) {
      const std::string name(name_text(r.name));
      // A mapped symbol is left out of plain_names: its short form would otherwise count as its
      // own full name and collide with the long name in the map. The insert keeps a symbol found
      // in several modules from being listed twice.
      if (r.is_global() && !name.empty() && !mapped.count(name) && plain.insert(name).second)
        out.plain_names.push_back(name);
    }
  return true;
}

std::vector<NameCollision> find_collisions(const std::vector<NameSource>& sources) {
  struct Seen {
    std::string full, source;
    bool reported = false;
  };
  // Module names are a space of their own; symbols and start-up routines share one.
  std::map<std::pair<bool, std::string>, Seen> seen;
  std::vector<NameCollision> out;
  const auto note = [&](bool is_module, const std::string& stored, const std::string& full, const std::string& source) {
    // try_emplace leaves an existing entry alone, so later names are compared with the first full
    // name met. If three sources give one stored name the full names X, Y and Z, just X against Y
    // is reported.
    auto [it, added] = seen.try_emplace({is_module, stored}, Seen{full, source});
    if (added || it->second.full == full || it->second.reported) return;
    it->second.reported = true;
    out.push_back(NameCollision{stored, it->second.full, it->second.source, full, source});
  };
  for (const NameSource& s : sources) {
    // An init entry carries its module's long name as full name, so two modules whose start-up
    // routines share a stored name are caught, as is a plain global spelled like one.
    for (const NameEntry& e : s.map.entries) note(e.kind == NameEntry::kModule, e.stored, e.full, s.source);
    for (const std::string& plain : s.plain_names) note(false, plain, plain, s.source);
  }
  return out;
}

std::string collision_message(const NameCollision& c) {
  return "stored name " + c.stored + " stands for both " + c.first + " (in " + c.first_source + ") and " + c.second +
         " (in " + c.second_source + ")";
}

}  // namespace objfmt
