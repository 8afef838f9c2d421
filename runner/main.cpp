#include <string>
#include <vector>

#include "runner/zlrun.h"

int main(int argc, char** argv) {
  return zlrun::run_zlrun(std::vector<std::string>(argv + 1, argv + argc), 0, stdout, stderr);
}
