#include "driver/compile_step.h"

#include "driver/input_kind.h"
#include "objfmt/file_bytes.h"
#include "objfmt/long_names.h"

namespace zlcc {

namespace {

// SDCC's options for the -O levels: -O0 turns the peephole optimiser off,
// -O1 (and -O) is SDCC's default, -O2 and -O3 let the register allocator
// try more assignments (-O3 also favours speed), -Os favours size.
std::vector<std::string> optimisation_options(const std::string& level) {
  if (level == "0") return {"--no-peep"};
  if (level == "2") return {"--max-allocs-per-node", "10000"};
  if (level == "3") return {"--max-allocs-per-node", "100000", "--opt-code-speed"};
  if (level == "s") return {"--opt-code-size"};
  return {};
}

bool sdcc_to_assembly(Build& b, const Input& in, size_t index, std::string& assembly) {
  std::string sdcc;
  if (!find_sdcc(sdcc))
    return error("SDCC's compiler sdcc is not installed (it is not beside zlcc nor in PATH); " + in.name +
                 " needs it: install the Debian packages sdcc and sdcc-libraries");
  assembly = b.scratch.path_for(index, stem_of(in.name) + ".s");
  Command c{sdcc, {"-mz80", "-S"}, ""};
  for (const std::string& dir : b.options.include_dirs) c.args.push_back("-I" + dir);
  c.args.push_back("-I" + b.layout.include_dir);
  for (const std::string& d : b.options.defines) c.args.push_back("-D" + d);
  for (const std::string& w : optimisation_options(b.options.optimisation)) c.args.push_back(w);
  c.args.insert(c.args.end(), {"-o", assembly, in.name});
  return run_step(b, c, "sdcc, compiling " + in.name);
}

bool assemble(Build& b, const std::string& source, const std::string& shown_name, Dialect dialect,
              const std::string& object) {
  Command c{b.layout.zlas, {}, ""};
  if (dialect == Dialect::Z80) c.args.push_back("--z80");
  if (dialect == Dialect::Sdcc) c.args.push_back("--sdcc");
  for (const std::string& dir : b.options.include_dirs) c.args.insert(c.args.end(), {"-I", dir});
  for (const std::string& d : b.options.defines) c.args.insert(c.args.end(), {"-D", d});
  c.args.insert(c.args.end(), {"-o", object, source});
  // SDCC's assembly of a C source lies in the scratch directory, which goes:
  // the message tells how to see it.
  const std::string what = source == shown_name
                               ? "zlas, assembling " + shown_name
                               : "zlas, assembling SDCC's assembly of " + shown_name + " (zlcc -S writes it)";
  return run_step(b, c, what);
}

bool compile_one(Build& b, const Input& in, size_t index) {
  const Stop stop = b.options.stop;
  std::string source = in.name;
  Dialect dialect;
  if (in.kind == InputKind::C) {
    if (!sdcc_to_assembly(b, in, index, source)) return false;
    if (stop == Stop::Assembly) {
      b.outputs.push_back({stop_output(b.options, in), source});
      return true;
    }
    dialect = Dialect::Sdcc;
  } else {
    if (stop == Stop::Assembly) {
      warning(in.name + ": an assembly source, not compiled under -S");
      return true;
    }
    // The first statement tells the dialect; a source that is no regular file
    // (a FIFO, say) is not read here, so that zlas still gets all of it.
    objfmt::Bytes text;
    std::string why;
    objfmt::read_file(in.name, text, why, objfmt::FileKinds::kRegularOnly);
    dialect = dialect_of(in.name, std::string(text.begin(), text.end()));
  }
  const std::string object = b.scratch.path_for(index, stem_of(in.name) + ".o");
  if (!assemble(b, source, in.name, dialect, object)) return false;
  if (stop == Stop::Object) {
    const std::string output = stop_output(b.options, in);
    b.outputs.push_back({output, object});
    // SDCC's assembly keeps its long names beside the object; an object
    // without long names must not keep the map of an earlier one.
    if (dialect == Dialect::Sdcc) {
      objfmt::Bytes ignored;
      std::string why;
      const bool has_names = objfmt::read_file(objfmt::names_path_for(object), ignored, why);
      b.outputs.push_back({objfmt::names_path_for(output), has_names ? objfmt::names_path_for(object) : ""});
    }
  } else
    b.link_inputs.push_back({object, false, in.name});
  return true;
}

}  // namespace

std::string stop_output(const Options& o, const Input& in) {
  if (!o.output.empty()) return o.output;
  return stem_of(in.name) + (o.stop == Stop::Assembly ? ".s" : ".o");
}

bool makes_stop_output(const Options& o, const Input& in) {
  if (o.stop == Stop::Assembly) return in.kind == InputKind::C;
  return o.stop == Stop::Object && (in.kind == InputKind::C || in.kind == InputKind::Assembly);
}

bool compile_inputs(Build& b) {
  for (size_t i = 0; i < b.options.inputs.size(); ++i) {
    const Input& in = b.options.inputs[i];
    switch (in.kind) {
      case InputKind::C: b.has_c = true; [[fallthrough]];
      case InputKind::Assembly:
        if (!compile_one(b, in, i)) return false;
        break;
      case InputKind::Object:
      case InputKind::Library:
        if (b.options.stop != Stop::Link)
          warning(in.name + ": not used when the run stops before the link");
        else
          b.link_inputs.push_back({in.name, in.kind == InputKind::Library, in.name});
        break;
      case InputKind::LibraryRef: {
        if (b.options.stop != Stop::Link) break;
        std::string path;
        if (!find_library(b.layout, in.name, path))
          return error("library -l" + in.name + " not found: no " + in.name + ".lib through CLIB80 nor in " +
                       b.layout.runtime_dir);
        b.link_inputs.push_back({path, true, path});
        break;
      }
    }
  }
  return true;
}

}  // namespace zlcc
