// zlas: assembles one source into one object module.
#include <string>
#include <vector>

#include "asm/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zlas::run_zlas(args);
}
