// One module, dumped: its header fields, its symbol and value records, and
// its loader items one per line with the place each stores to.
#pragma once

#include <cstdio>
#include <string>

#include "objfmt/long_names.h"
#include "objfmt/module.h"

namespace zldump {

// Writes the dump of the module read into `m` from `file`. When the item
// stream holds a fault the items are written up to it and the fault is put in
// `error`; the result is then false. With `names` (the file's long names)
// the module's and the symbols' long names follow their stored names.
bool dump_module(std::FILE* out, const objfmt::Bytes& file, const objfmt::ObjectModule& m, objfmt::FormatError& error,
                 const objfmt::NameMap* names = nullptr);

// The module's name for a reader, "(unnamed)" when it has none.
std::string module_name(const objfmt::ModuleHeader& h);

}  // namespace zldump
