// The run: outputs are written under a temporary name and renamed, so an
// error never leaves a file of that name behind, and an output never
// replaces the source.
#include "asm/driver.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "asm/assembler.h"
#include "asm/asxxxx_assembler.h"
#include "asm/options.h"
#include "asm/source.h"
#include "objfmt/file_bytes.h"
#include "objfmt/long_names.h"
#include "z80link/version.h"

namespace zlas {

namespace {

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec) && std::filesystem::equivalent(a, b, ec);
}

// Written beside the target and renamed over it, so that an error leaves no
// half-written file of that name.
bool write_file(const std::string& path, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string why;
  return objfmt::replace_file(path, objfmt::Bytes(bytes, bytes + size), why);
}

void remove_if_exists(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The first 64 KB of the source, for telling its dialect; empty when unreadable.
std::string source_head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(65536, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

}  // namespace

int run_zlas(const std::vector<std::string>& args) {
  CommandLine cl = parse_command_line(args);
  if (cl.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cl.version) {
    std::puts("zlas (z80link) " Z80LINK_VERSION);
    return 0;
  }
  if (!cl.error.empty()) {
    std::fprintf(stderr, "zlas: error: %s\n", cl.error.c_str());
    return 1;
  }
  Options& o = cl.options;
  if (o.output.empty()) o.output = replace_extension(o.source, ".o");
  if (o.want_listing && o.listing.empty()) o.listing = replace_extension(o.source, ".lst");
  for (const std::string* out : {&o.output, o.want_listing ? &o.listing : nullptr}) {
    if (out && (*out == o.source || same_file(*out, o.source))) {
      std::fprintf(stderr, "zlas: error: %s would replace the source\n", out->c_str());
      return 1;
    }
  }
  if (o.want_listing && (o.listing == o.output || same_file(o.listing, o.output))) {
    std::fprintf(stderr, "zlas: error: the listing and the object module are both %s\n", o.output.c_str());
    return 1;
  }

  if (!o.sdcc && !o.dialect_given) o.sdcc = looks_like_asxxxx(source_head(o.source));
  // SDCC assembly keeps its long names beside the object.
  const std::string names = o.sdcc ? objfmt::names_path_for(o.output) : std::string();
  if (o.sdcc && o.want_listing) {
    std::fprintf(stderr, "zlas: error: -l: SDCC assembly is not listed by zlas\n");
    return 1;
  }
  if (o.sdcc && (names == o.output || names == o.source || same_file(names, o.source))) {
    std::fprintf(stderr, "zlas: error: the names file %s would replace the %s\n", names.c_str(),
                 names == o.output ? "object module" : "source");
    return 1;
  }

  const AssemblyResult r = o.sdcc ? assemble_asxxxx(o) : assemble(o);
  int status = r.errors > 0 ? 1 : 0;
  if (o.want_listing && !write_file(o.listing, r.listing.data(), r.listing.size())) {
    std::fprintf(stderr, "zlas: error: cannot write %s\n", o.listing.c_str());
    status = 1;
  }
  if (status == 0 && !write_file(o.output, r.object.data(), r.object.size())) {
    std::fprintf(stderr, "zlas: error: cannot write %s\n", o.output.c_str());
    status = 1;
  }
  if (status == 0 && r.has_names && !write_file(names, r.names.data(), r.names.size())) {
    std::fprintf(stderr, "zlas: error: cannot write %s\n", names.c_str());
    status = 1;
  }
  if (status != 0) remove_if_exists(o.output);
  if (status != 0 && r.has_names) remove_if_exists(names);
  return status;
}

}  // namespace zlas
