#include <string>
#include <vector>

#include "linker/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  return linker::run_link(words);
}
