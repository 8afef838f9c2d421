// The chain of _GSINIT routines: SDCC puts the code that must run before
// main (static initialisations, the heap) in the area _GSINIT, and zlas
// makes each module's part of it a routine of its own, a public label named
// by objfmt's rule for start-up routines (objfmt/long_names.h). The start-up module of C programs calls
// __gsinit; zlcc makes, for each link, the module that defines it: a call
// of every such routine of the modules the link takes, in the order the
// link lays them out, then a return. Which modules the link takes is read
// from the symbol listing of a first link, which had an empty chain.
#pragma once

#include <string>
#include <vector>

namespace zlcc {

// The routines' names, in address order, from the text of a symbol listing
// (lines "HHHH NAME").
std::vector<std::string> init_routines(const std::string& listing);

// The chain module's source, in zlas's Z80 mnemonics.
std::string chain_source(const std::vector<std::string>& routines);

}  // namespace zlcc
