// Pass 1 at scale: a program of 2,000 modules defining 50,000 global code
// symbols, each module also referring to symbols of five others. The object
// files are generated once into a temporary directory; the benchmarks then
// time a whole link, pass 1 alone (with and without one file per module),
// and lookups in the full symbol table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "linker/driver.h"
#include "linker/link_context.h"
#include "linker/pass1/end_pass1.h"
#include "linker/pass1/pass1_reader.h"
#include "linker/pass1/symbol_table.h"
#include "tools/objbuild/object_builder.h"

namespace {

namespace fs = std::filesystem;
using objbuild::Bytes;
using objbuild::Module;

constexpr int kModules = 2000;
constexpr int kSymbolsPerModule = 25;  // 50,000 in all
constexpr int kReferencesPerModule = 5;

std::string symbol_name(int n, char prefix = 'g') {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%05d", prefix, n);
  return buf;
}

Module make_module(int m) {
  char name[16];
  std::snprintf(name, sizeof name, "M%04d", m);
  Module mod(name);
  std::vector<uint16_t> refs;
  for (int k = 0; k < kReferencesPerModule; ++k) {
    const int other = (m * 7 + 13 * (k + 1)) % kModules;
    refs.push_back(mod.external(symbol_name(other * kSymbolsPerModule + k)));
  }
  const int code_bytes = 8 + 2 * kReferencesPerModule;
  for (int s = 0; s < kSymbolsPerModule; ++s)
    mod.global(symbol_name(m * kSymbolsPerModule + s), objbuild::CODE, static_cast<uint16_t>(s % code_bytes));
  mod.bytes(Bytes{0x21, 0x00, 0x00, 0xCD, 0x00, 0x00, 0x3E, 0xC9});
  for (uint16_t r : refs) mod.word(objbuild::op::symbol(r));
  return mod;
}

// The fastest of the repetitions, the figure least disturbed by other work
// on the machine (run with --benchmark_repetitions=N).
double fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

struct Fixture {
  fs::path dir;
  std::vector<std::string> files;  // one module each
  std::string single;              // all modules in one file
  std::string out;
  std::FILE* null_out = nullptr;

  Fixture() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("z80link-pass1-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    std::vector<Module> all;
    for (int m = 0; m < kModules; ++m) {
      Module mod = make_module(m);
      char name[16];
      std::snprintf(name, sizeof name, "m%04d.o", m);
      const fs::path p = dir / name;
      write(p, objbuild::object_file({mod}));
      files.push_back(p.string());
      all.push_back(mod);
    }
    single = (dir / "all.o").string();
    write(single, objbuild::object_file(all));
    out = (dir / "prog.com").string();
    null_out = std::fopen((dir / "messages.txt").string().c_str(), "w");
  }
  ~Fixture() {
    if (null_out) std::fclose(null_out);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static void write(const fs::path& p, const Bytes& bytes) {
    std::FILE* f = std::fopen(p.string().c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_WholeLink(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<std::string> words = {"-o", f.out};
  words.insert(words.end(), f.files.begin(), f.files.end());
  for (auto _ : state) {
    linker::LinkContext ctx;
    ctx.out = f.null_out;
    int status = linker::run_link(ctx, words);
    if (status != 0) state.SkipWithError("link failed");
    benchmark::DoNotOptimize(ctx.symbols.size());
  }
  state.counters["symbols"] = kModules * kSymbolsPerModule;
}
BENCHMARK(BM_WholeLink)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// Pass 1 and the end of pass 1, over one file per module or one file holding all.
void run_pass1(benchmark::State& state, const std::vector<std::string>& inputs) {
  Fixture& f = fixture();
  for (auto _ : state) {
    linker::LinkContext ctx;
    ctx.out = f.null_out;
    ctx.symbols.init_symbols();
    for (const std::string& name : inputs) linker::pass1_file(ctx, name);
    ctx.current_file = nullptr;
    linker::end_pass1(ctx);
    if (ctx.error_count != 0 || ctx.symbols.size() != kModules * kSymbolsPerModule + 6)
      state.SkipWithError("pass 1 went wrong");
    benchmark::DoNotOptimize(ctx.code_size);
  }
}

void BM_Pass1FilePerModule(benchmark::State& state) { run_pass1(state, fixture().files); }
BENCHMARK(BM_Pass1FilePerModule)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_Pass1OneFile(benchmark::State& state) { run_pass1(state, {fixture().single}); }
BENCHMARK(BM_Pass1OneFile)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// Lookups in the table of 50,000 symbols: every name once (hits), then as
// many names that are not there (misses), names of up to 8 characters as the
// library search and pass 2 pass them.
void BM_LookupSymbol(benchmark::State& state) {
  Fixture& f = fixture();
  linker::LinkContext ctx;
  ctx.out = f.null_out;
  ctx.symbols.init_symbols();
  linker::pass1_file(ctx, f.single);
  const bool hits = state.range(0) != 0;
  std::vector<std::string> names;
  for (int n = 0; n < kModules * kSymbolsPerModule; ++n) names.push_back(symbol_name(n, hits ? 'g' : 'x'));
  // In no particular order, as pass 2 and the library search meet names.
  std::shuffle(names.begin(), names.end(), std::mt19937(12345));
  size_t found = 0;
  for (auto _ : state) {
    for (const std::string& name : names) found += ctx.symbols.lookup_symbol(name) != nullptr;
  }
  if (found != (hits ? names.size() * state.iterations() : 0)) state.SkipWithError("lookups went wrong");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_LookupSymbol)->Arg(1)->Arg(0)->ArgName("hit")->ComputeStatistics("min", fastest);

// The bucket hash alone, for comparison with a lookup.
void BM_HashName(benchmark::State& state) {
  std::vector<std::string> names;
  for (int n = 0; n < 50000; ++n) names.push_back(symbol_name(n));
  unsigned sum = 0;
  for (auto _ : state)
    for (const std::string& name : names) sum += linker::hash_name(std::string_view(name));
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_HashName)->ComputeStatistics("min", fastest);

}  // namespace
