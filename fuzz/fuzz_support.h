// What the fuzz targets share: the scratch directory they work in, the null
// stream their messages go to, the fixed inputs that stand beside the fuzzed
// one, and the layout of each target's input (so that the seed generator,
// make_corpus, writes inputs the targets read the way it means).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// --- the working directory ------------------------------------------------

// Creates a scratch directory once, makes it the current directory and has
// it removed at exit. Relative paths among the fuzzer's own arguments (corpus
// directories, -artifact_prefix= and the like) are made absolute first, so
// that they still name what they named in the directory the fuzzer was
// started in; crash artifacts go to that directory unless told otherwise.
// Call from LLVMFuzzerInitialize with its arguments.
void enter_scratch_dir(int* argc, char*** argv);

// Writes a whole file of the current directory.
void write_file(const std::string& name, const uint8_t* data, size_t size);
void write_file(const std::string& name, const Bytes& bytes);
Bytes read_file(const std::string& name);

// /dev/null opened once for writing: where every message goes.
std::FILE* null_output();

// --- fixed inputs ---------------------------------------------------------

// main.o: a program that calls putc and exit, refers to STKTOP, keeps a sized
// external and a $MEMRY word, and stores through several kinds of loader
// item. It links cleanly with the run-time modules.
Bytes program_object();
// The run-time modules PUTC (defines putc, needs exit) and EXIT (defines
// exit), as a library rt.lib in that order and as an object file rt.o.
Bytes runtime_library();
Bytes runtime_object();
// ovl.o: an overlay module defining .ovbgn and calling main and exit of its
// root program.
Bytes overlay_object();

// Writes main.o, rt.lib, rt.o and ovl.o into the current directory, links
// `-r -o root.com main.o rt.lib` there in-process and returns root.rsm (the
// root program's symbol module); root.com and root.rsm are removed again.
// Defined in root_fixture.cpp, which needs the linker.
Bytes write_fixed_inputs_and_link_root();

// img.com and img.sym of the converter's targets: a com image whose jump at
// 0x100 leads to the code at 0x103, 13 bytes of code, 8 of data, and the
// listing the linker writes for it.
Bytes converter_image();
Bytes converter_listing();

// --- fuzz_object_link input -----------------------------------------------
//
//   byte 0   what the fuzzed file is and how it is linked:
//            bits 0-1  0: fuzz.o alone          (fuzz.o)
//                      1: an object file         (main.o fuzz.o)
//                      2: a library              (main.o fuzz.lib)
//                      3: a root-symbol module   (ovl.o fuzz.rsm)
//            bit 2  -t          bit 3  -r
//            bits 4-5  output: default name, -o out.bin, -o out.ovr, -o out.com
//            bit 6  -v          bit 7  the fuzzed file is named twice
//   byte 1   layout options, each followed by a value taken from the next two
//            bytes (little-endian), in this order:
//            bit 0 -b, 1 -c, 2 -d, 3 -u, 4 -s, 5 +c, 6 +d; bit 7: -lrt at the end
//   then the values, then the bytes of the fuzzed file.
//
// A missing byte counts as 0.
enum LinkRole : uint8_t { kAlone = 0, kAfterProgram = 1, kLibrary = 2, kRootModule = 3 };
constexpr uint8_t kWantSym = 0x04, kWantRsm = 0x08, kVerbose = 0x40, kTwice = 0x80;
constexpr uint8_t kOutDefault = 0x00, kOutImage = 0x10, kOutOvr = 0x20, kOutCom = 0x30;
constexpr uint8_t kOptB = 0x01, kOptC = 0x02, kOptD = 0x04, kOptU = 0x08, kOptS = 0x10, kOptPlusC = 0x20,
                  kOptPlusD = 0x40, kLinkRuntime = 0x80;

struct LinkRequest {
  std::vector<std::string> words;  // the command line after the program's name
  std::string file_name;           // where the fuzzed bytes go
  const uint8_t* file = nullptr;
  size_t file_size = 0;
};
LinkRequest decode_link_input(const uint8_t* data, size_t size);
Bytes encode_link_input(uint8_t how, uint8_t layout, const std::vector<uint16_t>& values, const Bytes& file);

// --- fuzz_option_file input -------------------------------------------------
//
// The whole input is the option file "opts", linked as `linker -f opts` beside
// main.o, rt.lib, rt.o, ovl.o and root.rsm. An input holding a '/' (in its low
// 7 bits, as the option file is read) is refused, so that no word can name a
// file outside the scratch directory.
bool option_file_acceptable(const uint8_t* data, size_t size);

// --- fuzz_romcv input -------------------------------------------------------
//
//   byte 0     the command line:
//              bit 0  a named output out.hex instead of option '.'
//              bit 1  the option word before the image's name
//              bit 2  no image name at all
//              bit 3  one file name more than the converter takes
//   bytes 1-2  image length n (little-endian), cut to what follows
//   then n bytes: the image, img.com
//   2 bytes    listing length m (little-endian), cut to what follows
//   then m bytes: the listing, img.sym
//   the rest: an option string up to the first newline (given as one more
//   argument, with a '-' put in front and cut at a NUL), then what the menu
//   reads as standard input.
// With byte 0 clear the run is `romcv img.com -. -<options>`: the records go
// to the null stream with the messages.
constexpr uint8_t kNamedOutput = 0x01, kOptionsFirst = 0x02, kNoImage = 0x04, kExtraName = 0x08;
struct RomcvRequest {
  std::vector<std::string> args;  // with the program's name first
  Bytes image, listing, menu;
};
RomcvRequest decode_romcv_input(const uint8_t* data, size_t size);
Bytes encode_romcv_input(uint8_t how, const Bytes& image, const Bytes& listing, const std::string& options,
                         const std::string& menu);

}  // namespace fuzz
