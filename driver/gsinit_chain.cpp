#include "driver/gsinit_chain.h"

#include <sstream>

#include "objfmt/long_names.h"

namespace zlcc {

std::vector<std::string> init_routines(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() <= 5 || line[4] != ' ') continue;
    const std::string name = line.substr(5);
    if (objfmt::is_init_routine_name(name)) names.push_back(name);
  }
  return names;
}

std::string chain_source(const std::vector<std::string>& routines) {
  std::string s = "; The chain of _GSINIT routines of one link (made by zlcc).\n";
  s += "        .Z80\n        NAME    GSCHAIN\n        PUBLIC  __gsinit\n";
  for (const std::string& r : routines) s += "        EXTRN   " + r + "\n";
  s += "        CSEG\n__gsinit:\n";
  for (const std::string& r : routines) s += "        CALL    " + r + "\n";
  s += "        RET\n        END\n";
  return s;
}

}  // namespace zlcc
