// The state of one run of zlcc: its options, where its tools are, the
// scratch directory and the outputs it has made so far. Every step is a
// function that takes it (compile_step.h, link_step.h).
#pragma once

#include <string>
#include <vector>

#include "driver/layout.h"
#include "driver/options.h"
#include "driver/process.h"
#include "driver/scratch.h"

namespace zlcc {

// A file the run writes: made at `made` in the scratch directory, copied to
// `path` once every step has succeeded. An empty `made` stands for a file the
// run removes (a regular file of that name), as the run makes none.
struct Output {
  std::string path;
  std::string made;
};

// An input of the link, in command-line order: an object file (a user's or
// one the run made) or a library.
struct LinkInput {
  std::string path;
  bool library = false;
  std::string shown;  // for messages: the user's file (a C source, not its object)
};

struct Build {
  const Options& options;
  Layout layout;
  Scratch scratch;
  std::vector<Output> outputs;
  std::vector<LinkInput> link_inputs;
  bool has_c = false;  // a C source is among the inputs

  explicit Build(const Options& o) : options(o) {}
};

// "zlcc: error: TEXT" on standard error; false, for `return error(...)`.
bool error(const std::string& text);
void warning(const std::string& text);

// Under -v, prints the command on standard error before it runs.
void announce(const Build& b, const Command& c);

// Runs a step's command, printing it first under -v. False, with a message
// naming the step (`what`) and how it ended, when it fails; the step's own
// messages have been printed by then.
bool run_step(const Build& b, const Command& c, const std::string& what);

}  // namespace zlcc
