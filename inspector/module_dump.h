// One module, dumped: its header fields, its symbol and value records, and
// its loader items one per line with the place each stores to.
#pragma once

#include <cstdio>
#include <string>

#include "objfmt/module.h"

namespace zldump {

// Writes the dump of the module read into `m` from `file`. When the item
// stream holds a fault the items are written up to it and the fault is put in
// `error`; the result is then false.
bool dump_module(std::FILE* out, const objfmt::Bytes& file, const objfmt::ObjectModule& m, objfmt::FormatError& error);

// The module's name for a reader, "(unnamed)" when it has none.
std::string module_name(const objfmt::ModuleHeader& h);

}  // namespace zldump
