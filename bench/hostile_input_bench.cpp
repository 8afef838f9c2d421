// Large hostile inputs: each must end in bounded time and memory, with the
// link's own message. Every benchmark runs the whole link in-process and
// reports the peak resident size of the process so far (maxrss_mb).
//
//   RandomObject     64 MB of random bytes behind a valid object header
//   RandomLibrary    64 MB of random bytes behind a library's magic number
//   DirectoryChain   a library whose directory chain has 10,000 blocks
//   EmptyModules     an object file of 100,000 empty modules
//   DeepExpression   one operand nested 100,000 deep
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "linker/driver.h"
#include "linker/link_context.h"
#include "tools/objbuild/object_builder.h"

namespace {

namespace fs = std::filesystem;
using objbuild::Bytes;

fs::path bench_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "z80link-hostile-bench";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string write_input(const std::string& name, const Bytes& bytes) {
  const fs::path p = bench_dir() / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p.string();
}

Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    uint32_t v = gen();
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  return b;
}

void run_link(benchmark::State& state, const std::vector<std::string>& words) {
  std::FILE* null = std::fopen("/dev/null", "w");
  int status = 0;
  for (auto _ : state) {
    linker::LinkContext ctx;
    ctx.out = null;
    status = linker::run_link(ctx, words);
    benchmark::DoNotOptimize(status);
  }
  std::fclose(null);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["status"] = status;
  state.counters["maxrss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string out_path() { return (bench_dir() / "out.bin").string(); }

constexpr size_t k64MB = size_t{64} << 20;

void RandomObject(benchmark::State& state) {
  static const std::string path = [] {
    Bytes b = random_bytes(k64MB, 1);
    objbuild::Module m("RANDOM");
    const Bytes header = m.module_length(0xFFFF).build();
    std::copy(header.begin(), header.begin() + objbuild::HEADER_SIZE, b.begin());
    return write_input("random.o", b);
  }();
  run_link(state, {"-o", out_path(), path});
}

void RandomLibrary(benchmark::State& state) {
  static const std::string path = [] {
    Bytes b = random_bytes(k64MB, 2);
    b[0] = objbuild::LIBRARY_MAGIC & 0xFF;
    b[1] = objbuild::LIBRARY_MAGIC >> 8;
    return write_input("random.lib", b);
  }();
  static const std::string main_path = [] {
    objbuild::Module m("MAIN");
    for (int i = 0; i < 64; ++i) m.external("x" + std::to_string(i));
    m.bytes({0xC9});
    return write_input("needs.o", objbuild::object_file({m}));
  }();
  run_link(state, {"-o", out_path(), main_path, path});
}

// Directory blocks six blocks apart (768 bytes, so they overlap), each chained
// to the next, every entry naming a module nobody wants: the whole chain is
// walked.
void DirectoryChain(benchmark::State& state) {
  static const std::string path = [] {
    constexpr size_t kBlocks = 10000, kStride = 6;
    Bytes b(kBlocks * kStride * objbuild::LIB_BLOCK + objbuild::DIR_BLOCK_SIZE, 'z');
    for (size_t i = 12; i + 1 < b.size(); i += 10) b[i] = b[i + 1] = 1;  // never a block 0 in an entry
    for (size_t k = 0; k < kBlocks; ++k) {
      const size_t at = k * kStride * objbuild::LIB_BLOCK;
      const uint16_t next = k + 1 < kBlocks ? static_cast<uint16_t>((k + 1) * kStride) : 0;
      b[at] = objbuild::LIBRARY_MAGIC & 0xFF;
      b[at + 1] = objbuild::LIBRARY_MAGIC >> 8;
      b[at + 2] = static_cast<uint8_t>(next & 0xFF);
      b[at + 3] = static_cast<uint8_t>(next >> 8);
    }
    return write_input("chain.lib", b);
  }();
  static const std::string main_path = [] {
    objbuild::Module m("MAIN");
    m.external("wanted");
    m.bytes({0xC9});
    return write_input("wants.o", objbuild::object_file({m}));
  }();
  run_link(state, {"-o", out_path(), main_path, path});
}

void EmptyModules(benchmark::State& state) {
  static const std::string path = [] {
    objbuild::Module m("EMPTY");
    m.end();
    const Bytes one = m.build();
    Bytes b;
    b.reserve(one.size() * 100000);
    for (int i = 0; i < 100000; ++i) b.insert(b.end(), one.begin(), one.end());
    return write_input("empty.o", b);
  }();
  run_link(state, {"-o", out_path(), path});
}

void DeepExpression(benchmark::State& state) {
  static const std::string path = [] {
    constexpr size_t kDepth = 100000;
    Bytes items(kDepth, 0x20 + objbuild::op::ADD);
    items.insert(items.end(), kDepth + 1, 0x31);
    objbuild::Module m("DEEP");
    m.symbols_first().module_length(24).code_size(2);
    m.raw(items);
    m.end();
    return write_input("deep.o", objbuild::object_file({m}));
  }();
  run_link(state, {"-o", out_path(), path});
}

BENCHMARK(RandomObject)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectoryChain)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyModules)->Unit(benchmark::kMillisecond);
BENCHMARK(DeepExpression)->Unit(benchmark::kMillisecond);

}  // namespace
