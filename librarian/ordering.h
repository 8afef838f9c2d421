// The order of a library's modules. The linker walks the directory once,
// front to back, so a module that needs a name which only an earlier module
// of the library defines finds that module already passed: the earlier one
// is left out of a link that did not need the name before. Here such pairs
// are found, and an order is made in which every module comes before the
// modules it needs.
#pragma once

#include <string>
#include <vector>

#include "librarian/archive.h"

namespace zlar {

// A module that needs `name`, which only earlier entries define.
struct LateNeed {
  size_t needer = 0;
  std::vector<size_t> definers;  // the earlier modules with an entry of that name
  std::string name;
};

// Every such pair, in module order of the needers. A module's place in the
// walk is its first entry; a name is defined where an entry carries it.
std::vector<LateNeed> late_needs(const Archive& archive);

struct Ordering {
  std::vector<size_t> order;                // member indexes, the new module order
  std::vector<std::vector<size_t>> cycles;  // modules that need each other, each group in module order
};

// A topological order: each module before every module it needs; where the
// needs leave a choice, the module that came first stays first. The modules
// of a cycle keep their given order among themselves.
Ordering dependency_order(const Archive& archive);

}  // namespace zlar
