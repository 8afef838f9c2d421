/*
 * Passes the arguments after the program name to run_zldump.
 */
#include <string>
#include <vector>

#include "inspector/inspector.h"

int main(int argc, char** argv) {
  return zldump::run_zldump(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
