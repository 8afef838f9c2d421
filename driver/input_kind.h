// What an input file is, told by its name; and, for assembly, which of
// zlas's dialects it is written in.
#pragma once

#include <string>

#include "driver/options.h"

namespace zlcc {

// The kind an input's extension names (.c, .asm, .mac, .z80, .s, .o, .lib;
// the letter case of the extension does not matter). False for any other name.
bool kind_by_name(const std::string& path, InputKind& kind);

// The dialects of zlas a source may be in.
enum class Dialect {
  Classic,  // Intel 8080 mnemonics, .Z80 in the source switching to Zilog's (.asm, .mac)
  Z80,      // Zilog Z80 mnemonics from the first line (.z80)
  Sdcc,     // SDCC's ASxxxx output (.s, or a source whose first statement is .module, .optsdcc or .area)
};

// The dialect of the assembly source `path`, whose text is `text`.
Dialect dialect_of(const std::string& path, const std::string& text);

// The last path component of `path` without its extension (a period that
// begins the component starts none): "dir/prog.c" -> "prog".
std::string stem_of(const std::string& path);

}  // namespace zlcc
