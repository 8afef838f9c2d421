// The format's two readers of loader items held against each other: the
// fuzzed bytes are an object file, linked in-process; for every module pass 2
// loads, the linker's item reader and the object-format library's decoder
// must find the same items (where each begins, its first byte, hence its
// kind) and agree on whether the stream is sound: the linker reads to the end
// item exactly when the decoder does, and where the linker stops at a fault,
// the decoder refuses the same item or finds the stream cut off there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "linker/driver.h"
#include "linker/link_context.h"
#include "objfmt/items.h"
#include "objfmt/records.h"

namespace {

struct ItemStart {
  uint64_t offset = 0;
  uint8_t first = 0;
  bool operator==(const ItemStart& o) const { return offset == o.offset && first == o.first; }
};

struct LoadedModule {
  uint64_t header = 0;
  std::vector<ItemStart> items;
  bool ended = false;  // the linker read its end item
};

struct Recorder final : linker::ItemObserver {
  std::vector<LoadedModule> modules;
  void module_items(uint64_t header_offset) override { modules.push_back(LoadedModule{header_offset, {}, false}); }
  void item(uint64_t offset, uint8_t first) override { modules.back().items.push_back(ItemStart{offset, first}); }
  void module_end() override { modules.back().ended = true; }
};

[[noreturn]] void disagree(const LoadedModule& m, const char* what, size_t index) {
  std::fprintf(stderr, "item readers disagree in the module at 0x%llx: %s (item %zu)\n",
               static_cast<unsigned long long>(m.header), what, index);
  std::abort();
}

// `format_fault`: the link ended at a fault of the item stream ("Object file
// is bad!", "Unknown loader item"), not at one of its meaning (data in the
// root program, no memory), after which only the items read so far count.
void compare(const uint8_t* data, size_t size, const LoadedModule& m, bool format_fault) {
  if (m.header > size || size - m.header < objfmt::kHeaderSize) disagree(m, "no header where pass 2 read one", 0);
  const objfmt::ModuleHeader h = objfmt::decode_header(data + m.header);
  const uint64_t start = m.header + h.items_offset();
  if (start > size) {
    if (!m.items.empty()) disagree(m, "the linker read items past the end of the file", 0);
    return;
  }
  objfmt::ItemDecoder decoder(data + start, size - start);
  std::vector<ItemStart> decoded;
  objfmt::Item item;
  objfmt::FormatError error;
  while (decoder.next(item, error)) {
    decoded.push_back(ItemStart{start + item.offset, item.code});
    const bool end = item.kind == objfmt::ItemKind::kEnd;
    if (end != (item.code <= 0x0F)) disagree(m, "an end item by its code but not by its kind", decoded.size() - 1);
  }
  const bool refused = !decoder.done();
  const size_t n = decoded.size();
  if (m.ended) {
    // Sound: both read the same items, the last of them the end item.
    if (refused || !decoder.saw_end_item()) disagree(m, "the linker read to the end item, the decoder did not", n);
    if (decoded != m.items) disagree(m, "other items", n);
    return;
  }
  if (!format_fault) {
    // The linker stopped for what an item meant: what it read begins the
    // stream, up to the item it stopped in, which the decoder may refuse.
    if (m.items.size() > n + (refused ? 1 : 0)) disagree(m, "the linker read more items than the decoder", n);
    for (size_t i = 0; i < m.items.size() && i < n; ++i)
      if (!(decoded[i] == m.items[i])) disagree(m, "an item begins elsewhere or with another byte", i);
    return;
  }
  // The linker stopped at a fault in this module.
  if (decoder.saw_end_item()) disagree(m, "the decoder read to the end item, the linker did not", n);
  if (refused) {
    // The decoder refused the item the linker stopped in.
    if (m.items.size() != n + 1) disagree(m, "the readers stop at different items", n);
  } else if (m.items.size() != n) {
    disagree(m, "the stream ends at a different item", n);  // both met the end of the file
  }
  for (size_t i = 0; i < n; ++i)
    if (!(decoded[i] == m.items[i])) disagree(m, "an item begins elsewhere or with another byte", i);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enter_scratch_dir(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file("m.o", data, size);
  Recorder recorder;
  std::FILE* messages = std::tmpfile();
  if (!messages) return 0;
  linker::LinkContext ctx;
  ctx.out = messages;
  ctx.item_observer = &recorder;
  linker::run_link(ctx, {"-o", "m.bin", "m.o"});
  std::string text;
  std::rewind(messages);
  for (int c; (c = std::fgetc(messages)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(messages);
  const bool format_fault =
      text.find("Object file is bad!") != std::string::npos || text.find("Unknown loader item") != std::string::npos;
  for (const LoadedModule& m : recorder.modules) compare(data, size, m, format_fault);
  return 0;
}
