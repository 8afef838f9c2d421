// The inputs that are sources become object files: C through SDCC
// (sdcc -mz80 -S) and zlas in its SDCC dialect, assembly through zlas in
// the dialect the source's name or first statement calls for.
#pragma once

#include "driver/build.h"

namespace zlcc {

// Compiles or assembles every source among the inputs, in order, into the
// scratch directory; with -S or -c the results are the run's outputs,
// otherwise they join the link's inputs with the object files and
// libraries given. False after the first failed step.
bool compile_inputs(Build& b);

// Whether the run, stopping before the link (-S, -c), makes a file of the
// input; and the file's name: -o when given, else NAME.s or NAME.o in the
// current directory.
bool makes_stop_output(const Options& o, const Input& in);
std::string stop_output(const Options& o, const Input& in);

}  // namespace zlcc
