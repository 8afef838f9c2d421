// zlcc: the driver of z80link for C and assembly programs.
#include <string>
#include <vector>

#include "driver/zlcc.h"

int main(int argc, char** argv) { return zlcc::run_zlcc(std::vector<std::string>(argv + 1, argv + argc)); }
