#include "driver/link_step.h"

#include <cstdio>
#include <cstring>

#include "driver/gsinit_chain.h"
#include "driver/input_kind.h"
#include "driver/intel_hex.h"
#include "driver/name_check.h"
#include "objfmt/file_bytes.h"
#include "objfmt/module.h"

namespace zlcc {

namespace {

// Whether a module of the object file defines the global name `name`.
bool defines(const std::string& path, const char* name) {
  objfmt::Bytes bytes;
  std::string why;
  if (!objfmt::read_file(path, bytes, why, objfmt::FileKinds::kRegularOnly)) return false;
  std::vector<objfmt::ObjectModule> modules;
  objfmt::FormatError fault;
  objfmt::read_object_file(bytes.data(), bytes.size(), modules, fault);
  for (const objfmt::ObjectModule& m : modules)
    for (const objfmt::SymbolRecord& s : m.symbols)
      if (s.defines_name() && std::strncmp(reinterpret_cast<const char*>(s.name.data()), name, s.name.size()) == 0)
        return true;
  return false;
}

// A C program is one with a C source, or an object file defining main as C
// names it (_main); it starts with cstart.o and links the C library.
bool is_c_program(const Build& b) {
  if (b.has_c) return true;
  for (const LinkInput& in : b.link_inputs)
    if (!in.library && defines(in.path, "_main")) return true;
  return false;
}

bool exists(const std::string& path) {
  objfmt::Bytes ignored;
  std::string why;
  return objfmt::read_file(path, ignored, why);
}

// Shows what the linker printed (kept in `log`) on standard error.
void show_linker_messages(const std::string& log, std::FILE* to) {
  objfmt::Bytes text;
  std::string why;
  if (objfmt::read_file(log, text, why)) std::fwrite(text.data(), 1, text.size(), to);
}

bool write_hex(Build& b, const std::string& image_path, const std::string& program) {
  objfmt::Bytes image;
  std::string why;
  if (!objfmt::read_file(image_path, image, why)) return error("cannot read the linked program: " + why);
  std::string text;
  if (!intel_hex(image, 0x100, text)) return error("the program runs past address 0xFFFF: no hex file");
  const std::string made = b.scratch.path("program.hex");
  if (!objfmt::replace_file(made, objfmt::Bytes(text.begin(), text.end()), why))
    return error("cannot write " + made + ": " + why);
  b.outputs.push_back({with_extension(program, ".hex"), made});
  return true;
}

// Links the inputs, in order, into the com image `image` with its listing
// beside it. The linker's messages are kept in a file and shown when the link
// fails (and under -v).
bool link(Build& b, const std::vector<std::string>& inputs, const std::string& image, const std::string& program) {
  Command c{b.layout.linker, {"-t", "-o", image}, b.scratch.path("linker.log")};
  c.args.insert(c.args.end(), inputs.begin(), inputs.end());
  announce(b, c);
  std::string why;
  const bool linked = run_command(c, why);
  if (!linked || b.options.verbose) show_linker_messages(c.output_file, stderr);
  if (!linked) return error("linker, linking " + program + ": " + why);
  return true;
}

// Assembles the chain of the routines into `object`.
bool make_chain(Build& b, const std::vector<std::string>& routines, const std::string& name, std::string& object) {
  const std::string source = b.scratch.path(name + ".asm");
  const std::string text = chain_source(routines);
  std::string why;
  if (!objfmt::replace_file(source, objfmt::Bytes(text.begin(), text.end()), why))
    return error("cannot write " + source + ": " + why);
  object = b.scratch.path(name + ".o");
  return run_step(b, Command{b.layout.zlas, {"-o", object, source}, ""}, "zlas, assembling the _GSINIT chain");
}

}  // namespace

std::string program_name(const Options& o) {
  if (!o.output.empty()) return o.output;
  for (const Input& in : o.inputs)
    if (in.kind != InputKind::LibraryRef) return stem_of(in.name) + ".com";
  return "a.com";
}

std::string with_extension(const std::string& path, const std::string& extension) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) return path + extension;
  return path.substr(0, dot) + extension;
}

bool link_program(Build& b) {
  const std::string program = program_name(b.options);
  const bool c_program = is_c_program(b);
  const std::string& rt = b.layout.runtime_dir;
  const std::string startup = rt + (c_program ? "/cstart.o" : "/start.o");
  if (!exists(startup)) return error("the start-up module " + startup + " is missing");
  const std::string clib = b.layout.clib_dir + "/c.lib";
  const bool with_clib = exists(clib);
  if (b.has_c && !with_clib)
    return error("the C library " + clib +
                 " is missing: it is built with z80link where SDCC's library sources are "
                 "installed (Debian package sdcc-libraries)");

  std::vector<std::string> inputs{startup};
  for (const LinkInput& in : b.link_inputs) inputs.push_back(in.path);
  if (c_program && with_clib) inputs.push_back(clib);
  inputs.push_back(rt + "/rt.lib");

  // Two long names stored alike would be one name to the linker.
  std::vector<std::string> libraries;
  if (c_program && with_clib) libraries.push_back(clib);
  if (!check_long_names(b, libraries)) return false;

  const std::string image = b.scratch.path("program.com");
  const std::string listing = b.scratch.path("program.sym");
  if (c_program) {
    // A first link with an empty chain tells which modules the link takes;
    // the second has their chain. The chain module comes last, so that its
    // calls take no module the first link did not take.
    std::string chain;
    if (!make_chain(b, {}, "chain0", chain)) return false;
    inputs.push_back(chain);
    if (!link(b, inputs, image, program)) return false;
    objfmt::Bytes text;
    std::string why;
    if (!objfmt::read_file(listing, text, why)) return error("cannot read the symbol listing: " + why);
    const std::vector<std::string> routines = init_routines(std::string(text.begin(), text.end()));
    if (!routines.empty()) {
      if (!make_chain(b, routines, "chain", chain)) return false;
      inputs.back() = chain;
      if (!link(b, inputs, image, program)) return false;
    }
  } else if (!link(b, inputs, image, program)) {
    return false;
  }

  b.outputs.push_back({program, image});
  b.outputs.push_back({with_extension(program, ".sym"), listing});
  return !b.options.hex || write_hex(b, image, program);
}

}  // namespace zlcc
