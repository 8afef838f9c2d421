#include <string>
#include <vector>

#include "linker/driver.h"
#include "linker/link_context.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The link's memory and its last input go with the process: nothing is
  // freed or closed piece by piece on the way out.
  static linker::LinkContext* const ctx = new linker::LinkContext;
  return linker::run_link(*ctx, words);
}
