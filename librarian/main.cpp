/*
 * Hands the arguments to run_zlar, whose result becomes the exit status.
 */
#include <string>
#include <vector>

#include "librarian/librarian.h"

int main(int argc, char** argv) {
  return zlar::run_zlar(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
