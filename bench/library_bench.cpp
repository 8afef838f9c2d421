// Library search against reading the library once.
//
// A library of 2,000 modules behind 20,000 directory entries (ten names per
// module, about 200 directory blocks) is searched for a program that needs
// one name of every other module, so 1,000 modules are loaded. The search is
// timed against what it cannot avoid: reading the library file into memory
// (InputStream::open). One walk of the directory plus the loads should cost
// about as much as that read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linker/driver.h"
#include "linker/link_context.h"
#include "linker/pass1/input_stream.h"
#include "linker/pass1/pass1_reader.h"
#include "tools/objbuild/object_builder.h"

namespace {

constexpr int kModules = 2000;
constexpr int kNamesPerModule = 10;

std::string name_of(int module, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "m%04dn%d", module, n);
  return buf;
}

void write_file(const std::filesystem::path& p, const objbuild::Bytes& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Fixture {
  std::filesystem::path dir;
  std::string lib_path, main_path, none_path, out_path;
  size_t lib_bytes = 0;

  Fixture() {
    dir = std::filesystem::temp_directory_path() / "z80link-library-bench";
    std::filesystem::create_directories(dir);
    objbuild::Library lib;
    for (int i = 0; i < kModules; ++i) {
      objbuild::Module m(name_of(i, 0));
      for (int n = 0; n < kNamesPerModule; ++n) m.global(name_of(i, n), objbuild::CODE, static_cast<uint16_t>(n));
      m.bytes(objbuild::Bytes(kNamesPerModule, 0xC9));
      lib.add(m);
    }
    objbuild::Module main_module("MAIN");
    for (int i = 0; i < kModules; i += 2) main_module.external(name_of(i, i % kNamesPerModule));
    main_module.bytes({0xC9});
    const objbuild::Bytes lib_image = lib.build();
    lib_bytes = lib_image.size();
    lib_path = (dir / "big.lib").string();
    main_path = (dir / "main.o").string();
    none_path = (dir / "none.o").string();
    out_path = (dir / "main.com").string();
    write_file(lib_path, lib_image);
    write_file(main_path, main_module.build());
    objbuild::Module none("NONE");
    none.external("absent");
    none.bytes({0xC9});
    write_file(none_path, none.build());
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ReadLibraryOnce(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::unique_ptr<linker::InputStream> in = linker::InputStream::open(f.lib_path);
    benchmark::DoNotOptimize(in->size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.lib_bytes));
}
BENCHMARK(BM_ReadLibraryOnce)->Unit(benchmark::kMillisecond);

// pass1_file on the library: open (the same read as above), then the search.
// Argument 1: the program needs every other module; 0: it needs none, so
// the search is the walk of the directory alone.
void BM_SearchLibrary(benchmark::State& state) {
  Fixture& f = fixture();
  const bool needs = state.range(0) != 0;
  const size_t expected = needs ? kModules / 2 : 0;
  std::FILE* sink = std::tmpfile();
  size_t loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto ctx = std::make_unique<linker::LinkContext>();
      ctx->out = sink;
      ctx->symbols.init_symbols();
      linker::pass1_file(*ctx, needs ? f.main_path : f.none_path);
      const size_t before = ctx->input_list.size();
      state.ResumeTiming();
      linker::pass1_file(*ctx, f.lib_path);
      state.PauseTiming();
      loaded = ctx->input_list.size() - before - 1;
    }
    state.ResumeTiming();
  }
  std::fclose(sink);
  if (loaded != expected) state.SkipWithError("the search did not load the expected modules");
  state.counters["modules_loaded"] = static_cast<double>(loaded);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.lib_bytes));
}
BENCHMARK(BM_SearchLibrary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The whole link for reference: both passes and the image.
void BM_WholeLink(benchmark::State& state) {
  Fixture& f = fixture();
  std::FILE* sink = std::tmpfile();
  int status = 0;
  for (auto _ : state) {
    linker::LinkContext ctx;
    ctx.out = sink;
    status = linker::run_link(ctx, {"-o", f.out_path, f.main_path, f.lib_path});
  }
  std::fclose(sink);
  if (status != 0) state.SkipWithError("the link failed");
}
BENCHMARK(BM_WholeLink)->Unit(benchmark::kMillisecond);

}  // namespace
