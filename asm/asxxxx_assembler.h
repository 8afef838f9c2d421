// The assembly of SDCC's Z80 output (the ASxxxx syntax) into one module.
//
// The source is read twice. The first pass sizes every area and places
// every label in its area; between the passes the areas are laid out in the
// module's segments (asm/asxxxx_areas.h), the initialisers are checked
// against their variables, names used but defined nowhere become externals
// and every global name gets its stored name (objfmt/long_names.h). The
// second pass evaluates and encodes; what it emits is kept per area and
// written out in the order of the layout, so that areas may take turns in
// the source while the format's segments only move forwards.
#pragma once

#include <string_view>

#include "asm/assembler.h"

namespace zlas {

AssemblyResult assemble_asxxxx(const Options& options);

// Whether a source is SDCC's assembly by its content: its first statement
// is .module, .optsdcc, .area or .globl, none of which the other dialects
// know.
bool looks_like_asxxxx(std::string_view text);

}  // namespace zlas
