// The long (C) names of an object's stored names, from the names file
// beside it (objfmt/long_names.h): `prog.o` is read with `prog.names`, a
// library `c.lib` with `c.names` (its modules' files one after another).
#pragma once

#include <optional>
#include <string>

#include "objfmt/long_names.h"
#include "objfmt/records.h"
#include "objfmt/tool_messages.h"

namespace zldump {

// The map beside `path`; nothing when there is no such file. A file that is
// no map is reported (an error) and not used.
std::optional<objfmt::NameMap> load_c_names(const std::string& path, objfmt::ToolMessages& msg);

// "  (long name)" when the map holds the stored name, else "".
std::string c_name_note(const objfmt::NameMap* map, const objfmt::Name8& stored, objfmt::NameEntry::Kind kind);

}  // namespace zldump
