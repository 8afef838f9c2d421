// The run, front to back: the command line, where the tools are, the
// sources compiled or assembled, the link, and the outputs put in place.
// Every file is made in the scratch directory first and copied into place
// only after the last step has succeeded; after a failure the files the run
// would have written are removed, so that no stale program is left for make
// to take as up to date.
#include "driver/zlcc.h"

#include <cstdio>

#include "driver/build.h"
#include "driver/compile_step.h"
#include "driver/input_kind.h"
#include "driver/link_step.h"
#include "objfmt/file_bytes.h"
#include "objfmt/long_names.h"
#include "z80link/version.h"

namespace zlcc {

namespace {

bool same_file(const std::string& a, const std::string& b) { return a == b || objfmt::same_file(a, b); }

// No output may replace an input or another output.
bool check_outputs(const Build& b) {
  for (size_t i = 0; i < b.outputs.size(); ++i) {
    const std::string& out = b.outputs[i].path;
    for (const Input& in : b.options.inputs)
      if (in.kind != InputKind::LibraryRef && same_file(out, in.name))
        return error(out + " would replace the input " + in.name);
    for (size_t j = 0; j < i; ++j)
      if (same_file(out, b.outputs[j].path)) return error("two outputs of the run are both " + out);
  }
  return true;
}

bool put_outputs_in_place(const Build& b) {
  for (const Output& out : b.outputs) {
    if (out.made.empty()) {
      objfmt::remove_stale_output(out.path);
      continue;
    }
    objfmt::Bytes bytes;
    std::string why;
    if (!objfmt::read_file(out.made, bytes, why)) return error("cannot read " + out.made + ": " + why);
    if (!objfmt::replace_file(out.path, bytes, why)) return error("cannot write " + out.path + ": " + why);
  }
  return true;
}

// The outputs a run with these options writes, known before any step runs.
std::vector<std::string> planned_outputs(const Options& o) {
  std::vector<std::string> names;
  if (o.stop == Stop::Link) {
    const std::string program = program_name(o);
    names = {program, with_extension(program, ".sym")};
    if (o.hex) names.push_back(with_extension(program, ".hex"));
    return names;
  }
  for (const Input& in : o.inputs) {
    if (!makes_stop_output(o, in)) continue;
    names.push_back(stop_output(o, in));
    if (o.stop == Stop::Object && (in.kind == InputKind::C || dialect_of(in.name, "") == Dialect::Sdcc))
      names.push_back(objfmt::names_path_for(stop_output(o, in)));
  }
  return names;
}

// After a failure: the files of those names are removed when they are
// regular files (a stale program must not look up to date; links are
// followed, as objfmt's remove_stale_output does), and never when they are
// one of the inputs.
void remove_stale_outputs(const Options& o) {
  for (const std::string& name : planned_outputs(o)) {
    bool is_input = false;
    for (const Input& in : o.inputs)
      if (in.kind != InputKind::LibraryRef && same_file(name, in.name)) is_input = true;
    if (!is_input) objfmt::remove_stale_output(name);
  }
}

bool build(Build& b) {
  const Options& o = b.options;
  std::string why;
  if (!find_layout(b.layout, why)) return error(why);
  if (o.stop != Stop::Link && !o.output.empty()) {
    size_t made = 0;
    for (const Input& in : o.inputs)
      if (makes_stop_output(o, in)) ++made;
    if (made > 1) return error("-o names one file, and the run makes " + std::to_string(made));
  }
  if (!b.scratch.create(why)) return error(why);
  if (!compile_inputs(b)) return false;
  if (o.stop == Stop::Link && !link_program(b)) return false;
  return check_outputs(b) && put_outputs_in_place(b);
}

}  // namespace

int run_zlcc(const std::vector<std::string>& args) {
  const CommandLine cl = parse_command_line(args);
  if (cl.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cl.version) {
    std::puts("zlcc (z80link) " Z80LINK_VERSION);
    return 0;
  }
  if (!cl.error.empty()) {
    error(cl.error);
    return 1;
  }
  Build b(cl.options);
  if (build(b)) return 0;
  remove_stale_outputs(cl.options);
  return 1;
}

}  // namespace zlcc
