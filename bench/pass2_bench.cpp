// A whole link of a large program against reading its input files.
//
// 1,000 modules in 50 object files, 60 bytes each (40 of code, 20 of data):
// 60,000 bytes of image with 19 relocated words per module, against the
// module's own code and data, its value records and externals defined in
// other modules. The whole link (both passes, the paged image, the com file)
// is timed next to what it cannot avoid: reading every input file into
// memory. Pass 2 alone (reopening the files, loading every module, writing
// the file) is timed as well. The image writer alone is timed for the same 60,000 bytes, stored
// in address order and in scattered order, to separate its cost from that of
// reading the modules.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "linker/diagnostics.h"
#include "linker/driver.h"
#include "linker/link_context.h"
#include "linker/pass1/end_pass1.h"
#include "linker/pass1/pass1_reader.h"
#include "linker/pass2/image_writer.h"
#include "linker/pass2/output_formats.h"
#include "tools/objbuild/object_builder.h"

namespace {

namespace op = objbuild::op;

constexpr int kModules = 1000;
constexpr int kFiles = 50;
constexpr int kModuleBytes = 60;

std::string numbered(const char* prefix, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%04d", prefix, i);
  return buf;
}

objbuild::Module module(int i) {
  objbuild::Module m(numbered("M", i));
  m.global(numbered("f", i), objbuild::CODE, 0);
  m.global(numbered("d", i), objbuild::DATA, 0);
  const uint16_t ext_f = m.external(numbered("f", (i + 1) % kModules));
  const uint16_t ext_d = m.external(numbered("d", (i + 7) % kModules));
  m.local("loop", objbuild::CODE, 9);
  const uint16_t v_code = m.value_record(objbuild::CODE, 10);
  const uint16_t v_data = m.value_record(objbuild::DATA, 4);
  // Code, 40 bytes: four times CALL ext_f / LD HL,data+k / LD HL,(ext_d),
  // then JP code+0 and RET.
  for (uint16_t j = 0; j < 4; ++j) {
    m.bytes({0xCD}).word(op::symbol(ext_f));
    m.bytes({0x21}).word(op::data(static_cast<uint16_t>(2 * j)));
    m.bytes({0x2A}).word(op::symbol(ext_d));
  }
  m.bytes({0xC3}).word(op::value(v_code)).bytes({0xC9});
  // Data, 20 bytes: a table of code addresses, two external ones, a value
  // record and six literal bytes.
  m.to_data();
  for (uint16_t j = 0; j < 4; ++j) m.word(op::code(static_cast<uint16_t>(10 * j)));
  m.word(op::symbol(ext_f)).word(op::symbol(ext_f)).word(op::value(v_data));
  m.bytes({1, 2, 3, 4, 5, 6});
  return m;
}

void write_file(const std::filesystem::path& p, const objbuild::Bytes& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Fixture {
  std::filesystem::path dir;
  std::vector<std::string> inputs;
  std::string out_path;
  size_t input_bytes = 0;

  Fixture() {
    dir = std::filesystem::temp_directory_path() / "z80link-pass2-bench";
    std::filesystem::create_directories(dir);
    const int per_file = kModules / kFiles;
    for (int f = 0; f < kFiles; ++f) {
      std::vector<objbuild::Module> modules;
      for (int k = 0; k < per_file; ++k) modules.push_back(module(f * per_file + k));
      objbuild::Bytes bytes = objbuild::object_file(modules);
      input_bytes += bytes.size();
      std::filesystem::path p = dir / numbered("p", f);
      p += ".o";
      write_file(p, bytes);
      inputs.push_back(p.string());
    }
    out_path = (dir / "prog.com").string();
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

std::FILE* null_output() {
#ifdef _WIN32
  static std::FILE* f = std::fopen("NUL", "w");
#else
  static std::FILE* f = std::fopen("/dev/null", "w");
#endif
  return f;
}

void BM_ReadInputs(benchmark::State& state) {
  Fixture& fx = fixture();
  std::vector<uint8_t> buf(1 << 16);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : fx.inputs) {
      std::FILE* f = std::fopen(name.c_str(), "rb");
      size_t n;
      while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) total += n;
      std::fclose(f);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.input_bytes));
}
BENCHMARK(BM_ReadInputs)->Unit(benchmark::kMillisecond);

void BM_WholeLink(benchmark::State& state) {
  Fixture& fx = fixture();
  std::vector<std::string> words = {"-o", fx.out_path};
  words.insert(words.end(), fx.inputs.begin(), fx.inputs.end());
  for (auto _ : state) {
    linker::LinkContext ctx;
    ctx.out = null_output();
    int status = linker::run_link(ctx, words);
    if (status != 0) {
      state.SkipWithError("the link failed");
      break;
    }
    benchmark::DoNotOptimize(ctx.output_size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.input_bytes));
  state.counters["image_bytes"] = static_cast<double>(std::filesystem::file_size(fx.out_path));
}
BENCHMARK(BM_WholeLink)->Unit(benchmark::kMillisecond);

// Pass 2 by itself: pass 1 and the work between the passes run untimed, as
// the driver runs them.
void BM_Pass2(benchmark::State& state) {
  Fixture& fx = fixture();
  std::unique_ptr<linker::LinkContext> ctx;
  for (auto _ : state) {
    state.PauseTiming();
    ctx = std::make_unique<linker::LinkContext>();
    ctx->out = null_output();
    ctx->output_name = fx.out_path;
    bool failed = false;
    try {
      ctx->symbols.init_symbols();
      for (const std::string& name : fx.inputs) linker::pass1_file(*ctx, name);
      ctx->current_file = nullptr;
      ctx->value_slots.assign(ctx->max_value_records, 0);
      ctx->symbol_slots.assign(ctx->max_symbol_records, 0);
      linker::allocate_buffers(*ctx, linker::kMaxBuffers);
      ctx->pass = 2;
      linker::select_format(*ctx);
      linker::end_pass1(*ctx);
      // Code first, then data: the image runs from the base to the end of the data.
      ctx->image_size =
          (static_cast<uint32_t>(static_cast<uint16_t>(ctx->data_origin + ctx->data_size - ctx->base_address)) + 1) &
          ~1u;
      state.ResumeTiming();
      linker::pass2(*ctx);
    } catch (const linker::LinkAbort&) {
      failed = true;
    }
    if (failed || ctx->error_count != 0) {
      state.SkipWithError("pass 2 failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.input_bytes));
}
BENCHMARK(BM_Pass2)->Unit(benchmark::kMillisecond);

// The image writer alone: 60,000 bytes in address order or in a shuffled
// order of 2-byte words, with the full pool of 30 buffers or with one.
void BM_ImageWriter(benchmark::State& state) {
  Fixture& fx = fixture();
  const bool scattered = state.range(0) != 0;
  const int buffers = static_cast<int>(state.range(1));
  constexpr uint32_t kSize = kModules * kModuleBytes;
  std::vector<uint16_t> order(kSize / 2);
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint16_t>(2 * i);
  if (scattered) std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (auto _ : state) {
    linker::LinkContext ctx;
    ctx.out = null_output();
    ctx.output_name = fx.out_path;
    ctx.image_size = kSize;
    ctx.open_hook = linker::image_open;
    linker::allocate_buffers(ctx, buffers);
    linker::open_output(ctx);
    for (uint16_t addr : order) {
      linker::set_address(ctx, addr);
      linker::emit_word(ctx, addr);
    }
    linker::flush_image(ctx);
    linker::close_output(ctx);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ImageWriter)
    ->ArgNames({"scattered", "buffers"})
    ->Args({0, 30})
    ->Args({1, 30})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
