/*
 * Runs the converter on the standard streams and returns its status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "romcv/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return romcv::run_romcv(args, stdin, stdout);
}
