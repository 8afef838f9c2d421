#include "driver/compile_step.h"

#include <filesystem>
#include <map>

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

// A source on its way to an object: what zlas reads (the user's source, or
// SDCC's assembly of a C source in the scratch directory), in which dialect,
// and where the object lands.
struct AssemblyJob {
  size_t input = 0;  // the index of its input
  std::string source;
  Dialect dialect = Dialect::Classic;
  std::string object;
};

// The step's name in a message: SDCC's assembly of a C source lies in the
// scratch directory, which goes, so the message tells how to see it.
std::string assembling(const AssemblyJob& job, const Input& in) {
  return job.source == in.name ? "zlas, assembling " + in.name
                               : "zlas, assembling SDCC's assembly of " + in.name + " (zlcc -S writes it)";
}

// The sources of one dialect go to zlas in as few runs as can be: a run
// takes each name once, since its objects all land in one directory of the
// scratch directory under their source's name; a source whose name an
// earlier source has goes to a later run. One source is assembled with -o.
struct AssemblyRun {
  Dialect dialect = Dialect::Classic;
  std::string dir;
  std::vector<size_t> jobs;  // indexes into the jobs, in input order
};

std::vector<AssemblyRun> plan_runs(const Build& b, std::vector<AssemblyJob>& jobs) {
  std::vector<AssemblyRun> runs;
  std::map<std::string, size_t> seen;                  // how often each name came so far
  std::map<std::pair<Dialect, size_t>, size_t> index;  // the run of each dialect and round
  for (size_t j = 0; j < jobs.size(); ++j) {
    AssemblyJob& job = jobs[j];
    const std::string stem = stem_of(job.source);
    const size_t round = seen[stem]++;
    const auto [it, added] = index.emplace(std::pair{job.dialect, round}, runs.size());
    if (added) runs.push_back({job.dialect, b.scratch.subdirectory_name(static_cast<int>(job.dialect), round), {}});
    AssemblyRun& run = runs[it->second];
    run.jobs.push_back(j);
    job.object = run.dir + "/" + stem + ".o";
  }
  return runs;
}

bool run_assembler(Build& b, const AssemblyRun& run, const std::vector<AssemblyJob>& jobs) {
  Command c{b.layout.zlas, {}, ""};
  if (run.dialect == Dialect::Z80) c.args.push_back("--z80");
  if (run.dialect == Dialect::Sdcc) c.args.push_back("--sdcc");
  for (const std::string& dir : b.options.include_dirs) c.args.insert(c.args.end(), {"-I", dir});
  for (const std::string& d : b.options.defines) c.args.insert(c.args.end(), {"-D", d});
  b.scratch.make_subdirectory(run.dir);
  if (run.jobs.size() == 1)
    c.args.insert(c.args.end(), {"-o", jobs[run.jobs[0]].object});
  else
    c.args.insert(c.args.end(), {"--output-dir", run.dir});
  for (size_t j : run.jobs) c.args.push_back(jobs[j].source);
  announce(b, c);
  std::string why;
  if (run_command(c, why)) return true;
  // Each source that failed is named: the one whose object zlas did not
  // write (it writes none for a source with errors).
  bool named = false;
  for (size_t j : run.jobs) {
    std::error_code ec;
    if (std::filesystem::exists(jobs[j].object, ec)) continue;
    error(assembling(jobs[j], b.options.inputs[jobs[j].input]) + ": " + why);
    named = true;
  }
  if (!named) error(assembling(jobs[run.jobs[0]], b.options.inputs[jobs[run.jobs[0]].input]) + ": " + why);
  return false;
}

// What zlas reads of a source: a C source through SDCC first, an assembly
// source in the dialect of its name or first statement.
bool prepare_source(Build& b, const Input& in, size_t index, std::vector<AssemblyJob>& jobs) {
  const Stop stop = b.options.stop;
  AssemblyJob job{index, in.name, Dialect::Classic, ""};
  if (in.kind == InputKind::C) {
    if (!sdcc_to_assembly(b, in, index, job.source)) return false;
    if (stop == Stop::Assembly) {
      b.outputs.push_back({stop_output(b.options, in), job.source});
      return true;
    }
    job.dialect = Dialect::Sdcc;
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
    job.dialect = dialect_of(in.name, std::string(text.begin(), text.end()));
  }
  jobs.push_back(job);
  return true;
}

// The object of a source as the run's output (-c) or an input of the link.
void take_object(Build& b, const Input& in, const AssemblyJob& job) {
  if (b.options.stop != Stop::Object) {
    b.link_inputs.push_back({job.object, false, in.name});
    return;
  }
  const std::string output = stop_output(b.options, in);
  b.outputs.push_back({output, job.object});
  // SDCC's assembly keeps its long names beside the object; an object
  // without long names must not keep the map of an earlier one.
  if (job.dialect == Dialect::Sdcc) {
    objfmt::Bytes ignored;
    std::string why;
    const bool has_names = objfmt::read_file(objfmt::names_path_for(job.object), ignored, why);
    b.outputs.push_back({objfmt::names_path_for(output), has_names ? objfmt::names_path_for(job.object) : ""});
  }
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
  // First every C source through SDCC, in order; then all the assembly
  // through zlas, a run for each dialect; then the objects, the object files
  // and the libraries in the order given.
  std::vector<AssemblyJob> jobs;
  for (size_t i = 0; i < b.options.inputs.size(); ++i) {
    const Input& in = b.options.inputs[i];
    if (in.kind == InputKind::C) b.has_c = true;
    if ((in.kind == InputKind::C || in.kind == InputKind::Assembly) && !prepare_source(b, in, i, jobs)) return false;
  }
  for (const AssemblyRun& run : plan_runs(b, jobs))
    if (!run_assembler(b, run, jobs)) return false;
  size_t next_job = 0;
  for (size_t i = 0; i < b.options.inputs.size(); ++i) {
    const Input& in = b.options.inputs[i];
    switch (in.kind) {
      case InputKind::C:
      case InputKind::Assembly:
        if (next_job < jobs.size() && jobs[next_job].input == i) take_object(b, in, jobs[next_job++]);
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
