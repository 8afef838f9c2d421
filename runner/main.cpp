#include <csignal>
#include <string>
#include <vector>

#include "runner/zlrun.h"

int main(int argc, char** argv) {
  // A reader that goes away is a write error of the console, told as such.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes a host write fail, told as such, rather than end the run.
  std::signal(SIGXFSZ, SIG_IGN);
  return zlrun::run_zlrun(std::vector<std::string>(argv + 1, argv + argc), 0, stdout, stderr);
}
