// The run: each source in turn is assembled, then each of its outputs is
// written through the format library's file replacement (beside the target,
// renamed over it once complete). No output ever replaces a source of the
// run or a file an assembly read, and no two sources write one file; after a
// failed assembly the object file it would have written is removed, so that
// no stale module outlives its source's errors, but only when that is a
// regular file.
#include "asm/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <sys/stat.h>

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

// One source of the run with the names of everything it writes.
struct Job {
  Options options;         // the shared options, with this source and its outputs
  std::string names_path;  // SDCC assembly's names file; empty when none is kept
};

// The default name of an output of `source`: beside it, or in --output-dir.
std::string default_output(const CommandLine& cl, const std::string& source, const char* extension) {
  const std::string name = replace_extension(source, extension);
  if (cl.output_dir.empty()) return name;
  const size_t slash = name.rfind('/');
  return cl.output_dir + "/" + (slash == std::string::npos ? name : name.substr(slash + 1));
}

Job plan_job(const CommandLine& cl, const std::string& source) {
  Job job{cl.options, ""};
  Options& o = job.options;
  o.source = source;
  if (o.output.empty()) o.output = default_output(cl, source, ".o");
  if (o.want_listing && o.listing.empty()) o.listing = default_output(cl, source, ".lst");
  if (!o.sdcc && !o.dialect_given && !o.family) o.sdcc = looks_like_asxxxx(source_head(source));
  // SDCC assembly keeps its long names beside the object; an object written
  // to a device or FIFO (-o /dev/zero) has no file to keep them beside.
  std::error_code ec;
  if (o.sdcc && (!std::filesystem::exists(o.output, ec) || std::filesystem::is_regular_file(o.output, ec)))
    job.names_path = objfmt::names_path_for(o.output);
  return job;
}

// The files a job writes: the object, then the listing and the names file
// when it has them.
std::vector<const std::string*> outputs_of(const Job& job) {
  std::vector<const std::string*> out{&job.options.output};
  if (job.options.want_listing) out.push_back(&job.options.listing);
  if (!job.names_path.empty()) out.push_back(&job.names_path);
  return out;
}

// A file named by the run, as far as it can be told before it exists: the
// path it comes to, made absolute and free of links, `.` and `..`, and its
// device and inode when it exists (another hard link of it).
struct FileKey {
  std::string path;
  bool exists = false;
  std::pair<dev_t, ino_t> id{};
};

// The keys of names, each made once; each directory is made absolute and
// free of links once, for all the names in it.
class Keys {
 public:
  const FileKey& of(const std::string& name) {
    const auto [it, added] = keys_.try_emplace(name);
    if (added) it->second = make(name);
    return it->second;
  }

 private:
  FileKey make(const std::string& name) {
    FileKey key;
    // The file a chain of links ends at, as the output would be written
    // there, also when it does not exist yet.
    std::string target, why;
    if (!objfmt::resolve_links(name, target, why)) target = name;
    const size_t slash = target.rfind('/');
    const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
      key.path = canonical(target);
    } else {
      const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
      const auto [it, added] = dirs_.try_emplace(dir);
      if (added) it->second = canonical(dir);
      key.path = it->second + (it->second.ends_with('/') ? "" : "/") + last;
    }
    struct stat st {};
    key.exists = ::stat(name.c_str(), &st) == 0;
    if (key.exists) key.id = {st.st_dev, st.st_ino};
    return key;
  }
  static std::string canonical(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : p.string();
  }

  std::unordered_map<std::string, FileKey> keys_;
  std::unordered_map<std::string, std::string> dirs_;  // directory -> its absolute path
};

// Files by key, each with the index of the source it belongs to.
class FileIndex {
 public:
  void add(const FileKey& key, size_t owner) {
    by_path_.emplace(key.path, owner);
    if (key.exists) by_id_.emplace(key.id, owner);
  }
  const size_t* find(const FileKey& key) const {
    if (const auto it = by_path_.find(key.path); it != by_path_.end()) return &it->second;
    if (!key.exists) return nullptr;
    const auto it = by_id_.find(key.id);
    return it == by_id_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, size_t> by_path_;
  std::map<std::pair<dev_t, ino_t>, size_t> by_id_;
};

// What can be told before anything is assembled: no output names a source
// of the run, the outputs of one source are distinct files, and no two
// sources write one file. Any of these refuses the whole run.
bool check_plan(const std::vector<Job>& jobs) {
  Keys keys;
  FileIndex sources, outputs;
  for (size_t i = 0; i < jobs.size(); ++i) sources.add(keys.of(jobs[i].options.source), i);
  for (size_t i = 0; i < jobs.size(); ++i) {
    const Options& o = jobs[i].options;
    for (const std::string* out : {&o.output, o.want_listing ? &o.listing : nullptr}) {
      const size_t* source = out ? sources.find(keys.of(*out)) : nullptr;
      if (!source) continue;
      if (*source == i)
        std::fprintf(stderr, "zlas: error: %s would replace the source\n", out->c_str());
      else
        std::fprintf(stderr, "zlas: error: %s would replace the source %s\n", out->c_str(),
                     jobs[*source].options.source.c_str());
      return false;
    }
    if (o.want_listing && names_file(o.listing, o.output)) {
      std::fprintf(stderr, "zlas: error: the listing and the object module are both %s\n", o.output.c_str());
      return false;
    }
    const std::string& names = jobs[i].names_path;
    if (!names.empty()) {
      const size_t* source = sources.find(keys.of(names));
      if (names_file(names, o.output) || (source && *source == i) || (o.want_listing && names_file(names, o.listing))) {
        std::fprintf(stderr, "zlas: error: the names file %s would replace the %s\n", names.c_str(),
                     names_file(names, o.output) ? "object module"
                     : source && *source == i    ? "source"
                                                 : "listing");
        return false;
      }
      if (source) {
        std::fprintf(stderr, "zlas: error: the names file %s would replace the source %s\n", names.c_str(),
                     jobs[*source].options.source.c_str());
        return false;
      }
    }
    for (const std::string* out : outputs_of(jobs[i])) {
      const FileKey& key = keys.of(*out);
      if (const size_t* other = outputs.find(key)) {
        std::fprintf(stderr, "zlas: error: %s and %s would both write %s\n", jobs[*other].options.source.c_str(),
                     o.source.c_str(), out->c_str());
        return false;
      }
      outputs.add(key, i);
    }
  }
  return true;
}

// The files the earlier assemblies of the run have read, which no output
// may replace either: by the name they were read under and by device and
// inode, each with the name it was first read under.
class FilesRead {
 public:
  void add(const std::string& name) {
    if (!names_.insert(name).second) return;
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) ids_.emplace(std::pair{st.st_dev, st.st_ino}, name);
  }
  const std::string* find(const std::string& name) const {
    if (const auto it = names_.find(name); it != names_.end()) return &*it;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return nullptr;
    const auto it = ids_.find({st.st_dev, st.st_ino});
    return it == ids_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_set<std::string> names_;
  std::map<std::pair<dev_t, ino_t>, std::string> ids_;
};

// One source assembled and its files written. Returns the source's status.
int run_job(const Job& job, FilesRead& earlier_reads) {
  const Options& o = job.options;
  const bool beside = !job.names_path.empty();
  const std::string& names_path = job.names_path;
  const AssemblyResult r = o.sdcc ? assemble_asxxxx(o) : assemble(o);
  for (const std::string* out : {&o.output, o.want_listing ? &o.listing : nullptr}) {
    if (!out) continue;
    const std::string* read = nullptr;
    for (const std::string& file : r.files_read) {
      if (names_file(*out, file)) {
        read = &file;
        break;
      }
    }
    if (!read) read = earlier_reads.find(*out);
    if (read) {
      std::fprintf(stderr, "zlas: error: %s would replace the included file %s\n", out->c_str(), read->c_str());
      return 1;
    }
  }
  for (const std::string& file : r.files_read) earlier_reads.add(file);
  int status = r.errors > 0 ? 1 : 0;
  if (o.want_listing && !write_file(o.listing, r.listing.data(), r.listing.size())) status = 1;
  // A module that cannot be written leaves the old one as it was.
  if (status == 0 && !write_file(o.output, r.object.data(), r.object.size())) status = 1;
  if (status == 0 && beside && r.has_names && !write_file(names_path, r.names.data(), r.names.size())) status = 1;
  if (r.errors > 0) objfmt::remove_stale_output(o.output);
  if (r.errors > 0 && beside && r.has_names) objfmt::remove_stale_output(names_path);
  return status;
}

int run_unguarded(const std::vector<std::string>& args) {
  CommandLine cl = parse_command_line(args);
  if (cl.help) return print(kUsage);
  if (cl.version) return print("zlas (z80link) " Z80LINK_VERSION "\n");
  if (!cl.error.empty()) {
    std::fprintf(stderr, "zlas: error: %s\n", cl.error.c_str());
    return 1;
  }
  std::vector<Job> jobs;
  jobs.reserve(cl.sources.size());
  for (const std::string& source : cl.sources) jobs.push_back(plan_job(cl, source));
  if (!check_plan(jobs)) return 1;
  // Each source on its own: one that fails leaves the others to be
  // assembled and written.
  FilesRead files_read;
  int status = 0;
  for (const Job& job : jobs) status |= run_job(job, files_read);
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
