// Writes small seed corpora for the fuzz targets, built with the fixture
// builder and the linker itself:
//
//   make_corpus DIR    creates DIR/TARGET for every target: object_link,
//                      item_readers, option_file, romcv, library, overlay,
//                      romcv_listing and romcv_menu
//
// Each seed is a valid input in the layout its target reads (fuzz_support.h).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "linker/driver.h"
#include "linker/link_context.h"
#include "tools/objbuild/object_builder.h"

namespace {

namespace fs = std::filesystem;
namespace op = objbuild::op;
using fuzz::Bytes;
using objbuild::Library;
using objbuild::Module;
using namespace objbuild;  // symbol types

Bytes concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One module that uses every kind of symbol record, value record, operand and
// loader item.
// The names of its global definitions end in `suffix`.
Module every_item_module(bool symbols_first, const std::string& suffix) {
  Module m(symbols_first ? "ALLFIRST" : "ALLITEMS");
  const uint16_t start = m.global("start" + suffix, CODE, 0);
  m.global("absval" + suffix, ABS, 0x1234);
  m.global("table" + suffix, DATA, 2);
  const uint16_t blk = m.global("blk" + suffix, COMMON, 8);
  m.global("rel" + suffix, REL, 4, start);
  m.symbol_record(CODE, GLOBAL | ROOTSYM, 0x4000, 0, objbuild::name8("rootsym" + suffix));
  const uint16_t ext = m.external("putc");
  m.global("weak" + suffix, WEAK, 0x55);
  m.global("space" + suffix, UDATA, 0);
  m.external("heap", 0x40);
  m.local("loc", CODE, 1);
  m.value_record(CODE, 5);
  m.value_record(DATA, 1);
  m.value_record(REL, 2, start);
  m.value_record(UDATA, 4);
  m.value_record(ABS, 0x7777);

  m.bytes({0x00, 0x01, 0x02});
  m.word(op::constant(7)).word(op::constant(static_cast<uint16_t>(-3)));
  m.word(op::constant(0x400)).word(op::word(0xBEEF)).word(op::zero());
  m.word(op::value(0)).word(op::symbol(ext)).word(op::symbol_plus(ext, 0x10));
  m.word(op::code(0x20)).word(op::code(0x2000)).word(op::data(1)).word(op::data(0x1800));
  m.word(op::udata(2)).word(op::udata(0x1001));
  for (uint8_t o = op::ADD; o <= op::SHL; ++o) m.word(op::expr(o, op::symbol(start), op::constant(3)));
  for (uint8_t o = op::NOT; o <= op::LOW; ++o) m.word(op::expr1(o, op::value(1)));
  m.byte(op::constant(0x7F)).branch(op::code(0)).relword(op::symbol(ext));
  m.call().filler().gap(3);
  m.to_data().bytes({'d', 'a', 't', 'a'}).word(op::code(0));
  m.data_at(blk).bytes({9, 9});
  m.to_code().bytes({0xC9});
  m.entry(op::code(0));
  m.udata_size(6);
  m.symbols_first(symbols_first);
  return m;
}

// Stores one byte in each of 40 pages of the image, more than the 30 page
// buffers hold, then one byte in each of the first pages again through an
// absolute symbol, so that pages are written out and read back.
Module page_traffic_module() {
  Module m("PAGES");
  const uint16_t low = m.local("low", ABS, 0x0110);
  for (int page = 0; page < 40; ++page) m.bytes({static_cast<uint8_t>(page)}).gap(1023);
  m.data_at(low);
  for (int page = 0; page < 8; ++page) m.bytes({0xEE}).gap(1023);
  m.code_size(40 * 1024);
  return m;
}

Module putc_definition() {
  Module m("PUTC");
  m.global("putc", CODE, 0);
  m.bytes({0xC9});
  return m;
}

void write_seeds(const fs::path& dir, const std::vector<Bytes>& seeds) {
  fs::create_directories(dir);
  for (size_t i = 0; i < seeds.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%03zu", i);
    fuzz::write_file((dir / name).string(), seeds[i]);
  }
  std::printf("%s: %zu seeds\n", dir.string().c_str(), seeds.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus DIR\n");
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  fuzz::enter_scratch_dir(nullptr, nullptr);
  const Bytes rsm = fuzz::write_fixed_inputs_and_link_root();
  const Bytes program = fuzz::program_object();
  const Bytes runtime = fuzz::runtime_object();
  const Bytes everything =
      objbuild::object_file({every_item_module(false, "1"), every_item_module(true, "2"), putc_definition()});
  fuzz::write_file("every.o", objbuild::object_file({every_item_module(false, "3")}));

  // A library whose directory runs over two chained blocks (the first one
  // full), and the same with the later block behind the modules.
  Library chained;
  const size_t putc_index = chained.add_module(putc_definition());
  for (int i = 0; i < 101; ++i) chained.entry_for(putc_index, "name" + std::to_string(i));
  chained.entry_for(putc_index, "putc");
  Module exit_mod("EXIT");
  exit_mod.global("exit", CODE, 0);
  exit_mod.bytes({0xC9});
  chained.add(exit_mod);
  Library behind = chained;
  behind.directories_after_modules();

  using namespace fuzz;
  std::vector<Bytes> link_seeds = {
      encode_link_input(kAlone | kOutCom, 0, {}, concat({program, runtime})),
      encode_link_input(kAlone | kWantSym | kWantRsm, 0, {}, concat({program, runtime})),
      encode_link_input(kAlone | kOutImage, kOptC | kOptD, {0, 0x8000}, concat({program, runtime})),
      encode_link_input(kAlone | kOutOvr | kVerbose, kOptB | kOptU, {0x4000, 0xC000}, concat({program, runtime})),
      encode_link_input(kAlone, kOptS | kOptPlusC | kOptPlusD | kLinkRuntime, {0xFF00, 0x10, 0x20}, program),
      encode_link_input(kAlone | kWantSym, 0, {}, everything),
      encode_link_input(kAlone | kOutImage | kTwice, 0, {}, everything),
      encode_link_input(kAfterProgram | kVerbose | kWantSym, 0, {}, runtime),
      encode_link_input(kAlone | kOutCom, 0, {}, objbuild::object_file({page_traffic_module()})),
      encode_link_input(kAfterProgram | kOutCom, kLinkRuntime, {}, everything),
      encode_link_input(kLibrary | kWantSym, 0, {}, fuzz::runtime_library()),
      encode_link_input(kLibrary | kTwice, 0, {}, chained.build()),
      encode_link_input(kLibrary | kOutImage, 0, {}, behind.build()),
      encode_link_input(kRootModule | kWantSym, 0, {}, rsm),
      encode_link_input(kRootModule | kWantRsm | kOutOvr, 0, {}, rsm),
      encode_link_input(kRootModule | kOutCom | kTwice, kOptB, {0x100}, rsm),
  };
  write_seeds(out / "object_link", link_seeds);

  // Object files as they are, for the cross-check of the two item readers:
  // every item in both layouts, the fixtures' program, and streams that are
  // cut off, hold an unknown item or an unknown operator.
  Module cut("CUT");
  cut.symbols_first().bytes({1, 2}).word(op::code(4)).word(op::word(0x1234));
  Bytes cut_file = objbuild::object_file({cut});
  cut_file.resize(cut_file.size() - 2);  // the end item and a byte of the last word
  Module unknown("UNKNOWN");
  unknown.bytes({1}).raw({0xE5});
  Module bad_operator("BADOP");
  bad_operator.word(op::code(0)).raw({0x2F, 0x31, 0x32, 0x00});
  std::vector<Bytes> reader_seeds = {
      everything,
      objbuild::object_file({every_item_module(true, "4")}),
      concat({program, runtime}),
      objbuild::object_file({page_traffic_module()}),
      cut_file,
      objbuild::object_file({unknown}),
      objbuild::object_file({bad_operator}),
  };
  write_seeds(out / "item_readers", reader_seeds);

  std::vector<Bytes> option_seeds = {
      text("main.o rt.lib\r\n"),
      text("-t -r -o prog.com main.o -lrt\r\n\x1a"),
      text("-v -b 0 -c 0 -d 4000 -u 8000 -s ff00 +c 10 +d 20 main.o rt.o -o img.bin\n"),
      text("ovl.o root.rsm -r -t\n"),
      text("-x 1 -x 2 -B 100 -b 200 -q +z main.o\trt.lib -TV\n"),
      text("-co 200 prog.bin main.o rt.lib\n"),
      text("rt.lib main.o rt.lib -ort\n"),
      text("  main.o\r\n\r\n  -lrt   -f opts\n"),
  };
  write_seeds(out / "option_file", option_seeds);

  // A real program and its listing for the converter.
  std::vector<Bytes> romcv_seeds;
  {
    linker::LinkContext ctx;
    ctx.out = fuzz::null_output();
    linker::run_link(ctx, {"-t", "-o", "prog.com", "main.o", "rt.lib"});
    const Bytes image = fuzz::read_file("prog.com");
    const Bytes listing = fuzz::read_file("prog.sym");
    romcv_seeds.push_back(encode_romcv_input(0, image, listing, "", ""));
    romcv_seeds.push_back(encode_romcv_input(0, image, listing, "ls", ""));
    romcv_seeds.push_back(encode_romcv_input(0, image, listing, "b0?", "b103 l\n?\ns\n"));
    romcv_seeds.push_back(encode_romcv_input(0, image, listing, "timg.sym-l", ""));
    romcv_seeds.push_back(encode_romcv_input(0, Bytes(image.begin(), image.begin() + 2), listing, "", ""));
    romcv_seeds.push_back(encode_romcv_input(kNamedOutput, image, listing, "s", ""));
    romcv_seeds.push_back(encode_romcv_input(kOptionsFirst | kNamedOutput, image, listing, "timg.sym", ""));
    romcv_seeds.push_back(encode_romcv_input(kExtraName, image, listing, "", ""));
  }
  {
    linker::LinkContext ctx;
    ctx.out = fuzz::null_output();
    linker::run_link(ctx, {"-t", "-c", "0", "-d", "200", "-o", "prog.bin", "main.o", "rt.lib"});
    romcv_seeds.push_back(encode_romcv_input(0, fuzz::read_file("prog.bin"), fuzz::read_file("prog.sym"), "b0", ""));
  }
  write_seeds(out / "romcv", romcv_seeds);

  // Libraries searched for main.o, which needs putc and exit.
  Library needs_later;  // PUTC needs EXIT, whose entry comes first: the second search finds it
  {
    Module exit_module("EXIT");
    exit_module.global("exit", CODE, 0);
    exit_module.bytes({0x76, 0xC9});
    needs_later.add(exit_module);
    Module p("PUTC");
    p.global("putc", CODE, 0);
    const uint16_t e = p.external("exit");
    p.call().word(op::symbol(e)).bytes({0xC9});
    needs_later.add(p);
  }
  Library common_lib;  // a common block of unknown size pulls in its definition
  {
    Module c("BUF");
    c.global("buf", COMMON, 0x10);
    c.global("putc", CODE, 0);
    c.global("exit", CODE, 1);
    c.bytes({0xC9, 0xC9});
    common_lib.add(c);
  }
  write_seeds(out / "library", {fuzz::runtime_library(), chained.build(), behind.build(), needs_later.build(),
                                common_lib.build(), Library().add(every_item_module(false, "1")).build()});

  // Root-symbol modules for ovl.o, which needs main and exit.
  std::vector<Bytes> rsm_seeds = {rsm};
  {
    linker::LinkContext ctx;
    ctx.out = fuzz::null_output();
    linker::run_link(ctx, {"-r", "-b", "0", "-c", "10", "-d", "8000", "-o", "big.bin", "main.o", "rt.o", "every.o"});
    rsm_seeds.push_back(fuzz::read_file("big.rsm"));
  }
  write_seeds(out / "overlay", rsm_seeds);

  write_seeds(out / "romcv_listing",
              {fuzz::converter_listing(), text("0103 _Corg_\n0110 _Cend_\n0110 _Dorg_\n0118 _Dend_\n"),
               text("0103 _corg_\r\n00000110 _Cend_\r\n_Dorg_\r\n 0118 _Dend_\r\n0110\t_Dorg_\x1a"
                    "0118 _Dend_\r\n"),
               text("0000 _Corg_\r\n0000 _Cend_\r\n0103 a_rather_long_line_name _Corg_\r\n0110 _Cend_\r\n"),
               text("0101 _Corg_\r\n0102 _Cend_\r\n0103 _Dorg_\r\nffff _Dend_\r\n")});

  write_seeds(out / "romcv_menu", {text("\n"), text("b103 l\n"), text("?\ns\n"), text("timg.sym\nl s\n"),
                                   text("b0 s\r\n"), text("x\n"), text("q ?\n?\n?\nbfffe\n")});
  return 0;
}
