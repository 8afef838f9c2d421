// The run: the source is assembled, then each output is written through the
// format library's file replacement (beside the target, renamed over it once
// complete). No output ever replaces a file the assembly read; after a failed
// assembly the object file it would have written is removed, so that no stale
// module outlives its source's errors, but only when that is a regular file.
#include "asm/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>

#include "asm/assembler.h"
#include "asm/asxxxx_assembler.h"
#include "asm/options.h"
#include "asm/source.h"
#include "objfmt/file_replacement.h"
#include "objfmt/long_names.h"
#include "z80link/version.h"

namespace zlas {

namespace {

bool names_file(const std::string& out, const std::string& file) { return out == file || objfmt::same_file(out, file); }

bool write_file(const std::string& path, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string why;
  if (objfmt::replace_file(path, objfmt::Bytes(bytes, bytes + size), why)) return true;
  std::fprintf(stderr, "zlas: error: cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

// What --help and --version print, with a failed write told.
int print(const char* text) {
  errno = 0;
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "zlas: error: cannot write standard output: %s\n", std::strerror(errno ? errno : EIO));
  return 1;
}

// The first 64 KB of the source, for telling its dialect; empty when unreadable.
std::string source_head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(65536, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

int run_unguarded(const std::vector<std::string>& args) {
  CommandLine cl = parse_command_line(args);
  if (cl.help) return print(kUsage);
  if (cl.version) return print("zlas (z80link) " Z80LINK_VERSION "\n");
  if (!cl.error.empty()) {
    std::fprintf(stderr, "zlas: error: %s\n", cl.error.c_str());
    return 1;
  }
  Options& o = cl.options;
  if (o.output.empty()) o.output = replace_extension(o.source, ".o");
  if (o.want_listing && o.listing.empty()) o.listing = replace_extension(o.source, ".lst");
  for (const std::string* out : {&o.output, o.want_listing ? &o.listing : nullptr}) {
    if (out && names_file(*out, o.source)) {
      std::fprintf(stderr, "zlas: error: %s would replace the source\n", out->c_str());
      return 1;
    }
  }
  if (o.want_listing && names_file(o.listing, o.output)) {
    std::fprintf(stderr, "zlas: error: the listing and the object module are both %s\n", o.output.c_str());
    return 1;
  }

  if (!o.sdcc && !o.dialect_given && !o.family) o.sdcc = looks_like_asxxxx(source_head(o.source));
  // SDCC assembly keeps its long names beside the object; an object written
  // to a device or FIFO (-o /dev/zero) has no file to keep them beside.
  std::error_code ec;
  const bool beside =
      o.sdcc && (!std::filesystem::exists(o.output, ec) || std::filesystem::is_regular_file(o.output, ec));
  const std::string names_path = beside ? objfmt::names_path_for(o.output) : std::string();
  if (beside && (names_file(names_path, o.output) || names_file(names_path, o.source) ||
                 (o.want_listing && names_file(names_path, o.listing)))) {
    std::fprintf(stderr, "zlas: error: the names file %s would replace the %s\n", names_path.c_str(),
                 names_file(names_path, o.output)   ? "object module"
                 : names_file(names_path, o.source) ? "source"
                                                    : "listing");
    return 1;
  }

  const AssemblyResult r = o.sdcc ? assemble_asxxxx(o) : assemble(o);
  for (const std::string* out : {&o.output, o.want_listing ? &o.listing : nullptr}) {
    for (const std::string& file : r.files_read) {
      if (out && names_file(*out, file)) {
        std::fprintf(stderr, "zlas: error: %s would replace the included file %s\n", out->c_str(), file.c_str());
        return 1;
      }
    }
  }
  int status = r.errors > 0 ? 1 : 0;
  if (o.want_listing && !write_file(o.listing, r.listing.data(), r.listing.size())) status = 1;
  // A module that cannot be written leaves the old one as it was.
  if (status == 0 && !write_file(o.output, r.object.data(), r.object.size())) status = 1;
  if (status == 0 && beside && r.has_names && !write_file(names_path, r.names.data(), r.names.size())) status = 1;
  if (r.errors > 0) objfmt::remove_stale_output(o.output);
  if (r.errors > 0 && beside && r.has_names) objfmt::remove_stale_output(names_path);
  return status;
}

}  // namespace

// What the standard library throws (memory running out, a stream failing)
// ends the run here, with a message and status 1; files already in place
// stay as they were.
int run_zlas(const std::vector<std::string>& args) {
  try {
    return run_unguarded(args);
  } catch (const std::bad_alloc&) {
    std::fputs("zlas: error: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zlas: error: %s\n", e.what());
  }
  return 1;
}

}  // namespace zlas
