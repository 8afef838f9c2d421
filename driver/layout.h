// Where zlcc finds the programs and files it works with, all relative to its
// own location: an installed prefix (zlas and linker beside zlcc, the
// start-up modules, the libraries and z80link.h in ../share/z80link), or the
// build tree it was built in. SDCC is looked for beside zlcc, then in PATH.
#pragma once

#include <string>

namespace zlcc {

struct Layout {
  std::string zlas;
  std::string linker;
  std::string runtime_dir;  // start.o, cstart.o, rt.lib
  std::string clib_dir;     // c.lib (built only where SDCC's library sources are)
  std::string include_dir;  // z80link.h
};

// False, with the reason, when zlas or the linker cannot be found.
bool find_layout(Layout& layout, std::string& why);

// SDCC's compiler: beside zlcc, then the first sdcc in PATH. False when there
// is none.
bool find_sdcc(std::string& path);

// The library of -lname: $CLIB80name.lib when that file exists (CLIB80 put
// in front of the name as it stands, as the linker does), else name.lib in
// the runtime's or the C library's directory. False when none exists.
bool find_library(const Layout& layout, const std::string& name, std::string& path);

}  // namespace zlcc
