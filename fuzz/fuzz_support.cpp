/*
 * Gives the fuzz targets a private directory to work in, builds their fixed inputs as bytes, and
 * splits fuzzed bytes into command lines and files. enter_scratch_dir has to run first, because
 * write_file and read_file resolve relative names against the current directory it sets. The fixed
 * inputs are assembled in memory by the object builder and touch no file. Each decode function
 * consumes its input from front to back, and the encode function beside it writes the same layout,
 * so the two must change together.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/objbuild/object_builder.h"

namespace fuzz {

namespace fs = std::filesystem;
namespace op = objbuild::op;
using objbuild::Library;
using objbuild::Module;
using namespace objbuild;  // symbol types

namespace {

// Empty until enter_scratch_dir has made the directory, which tells the exit handler whether there
// is anything to remove.
fs::path scratch_dir;

// Runs through atexit, so it takes the error_code form of remove_all, which reports a failed
// removal without throwing.
void remove_scratch_dir() {
  std::error_code ec;
  if (!scratch_dir.empty()) fs::remove_all(scratch_dir, ec);
}

// The copy is never freed: it becomes an argv entry, which must last as long as the process.
char* keep(const std::string& s) {
  char* copy = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(copy, s.c_str(), s.size() + 1);
  return copy;
}

// The flags of libFuzzer whose value is a path.
const char* const kPathFlags[] = {"-artifact_prefix=",    "-exact_artifact_path=", "-dict=",
                                  "-merge_control_file=", "-features_dir=",        "-mutation_graph_file=",
                                  "-seed_inputs=",        "-data_flow_trace=",     "-focus_function_file="};

// Paths of the fuzzer's own command line, made absolute against the
// directory it was started in.
void make_paths_absolute(int* argc, char*** argv, const fs::path& start) {
  bool has_artifact_prefix = false;
  std::vector<char*> args((*argv), (*argv) + *argc);
  // Starts at 1 to leave the program's name as it was.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    if (a.empty()) continue;
    if (a[0] != '-') {
      // Joining with an already absolute path yields that path itself, so absolute arguments still
      // name the same place.
      args[i] = keep((start / a).lexically_normal().string());
      continue;
    }
    for (const char* flag : kPathFlags) {
      size_t n = std::strlen(flag);
      if (a.compare(0, n, flag) != 0) continue;
      if (std::strcmp(flag, "-artifact_prefix=") == 0) has_artifact_prefix = true;
      std::string value = a.substr(n);
      // -seed_inputs= passes unchanged, since its value may be a comma-separated list and not one
      // path.
      if (!value.empty() && value[0] != '/' && std::strcmp(flag, "-seed_inputs=") != 0) {
        // A prefix may end in '/' (a directory) or not (a name prefix): keep that.
        std::string abs = (start / value).lexically_normal().string();
        if (value.back() == '/' && (abs.empty() || abs.back() != '/')) abs += '/';
        args[i] = keep(flag + abs);
      }
    }
  }
  // By default libFuzzer writes crash artifacts to the current directory, which by then is the
  // scratch directory and is deleted at exit.
  if (!has_artifact_prefix) args.push_back(keep("-artifact_prefix=" + start.string() + "/"));
  char** out = static_cast<char**>(std::malloc(sizeof(char*) * (args.size() + 1)));
  for (size_t i = 0; i < args.size(); ++i) out[i] = args[i];
  // Keeps the argv convention that the entry after the last is null; the array has one extra slot
  // for it.
  out[args.size()] = nullptr;
  *argc = static_cast<int>(args.size());
  *argv = out;
}

}  // namespace

void enter_scratch_dir(int* argc, char*** argv) {
  // Taken before the directory changes, since relative arguments refer to this one.
  const fs::path start = fs::current_path();
  if (argc && argv) make_paths_absolute(argc, argv, start);
  std::string pattern = (fs::temp_directory_path() / "z80link-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  scratch_dir = buf.data();
  std::atexit(remove_scratch_dir);
  fs::current_path(scratch_dir);
  // Libraries named by -l come from the scratch directory.
  unsetenv("CLIB80");
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) {
    std::perror(name.c_str());
    std::abort();
  }
  // An empty input still creates or truncates the file; the data pointer may be null then and is
  // not used.
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void write_file(const std::string& name, const Bytes& bytes) { write_file(name, bytes.data(), bytes.size()); }

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::FILE* null_output() {
  // Opened on the first call and shared by all later ones, so callers must not close it.
  static std::FILE* f = std::fopen("/dev/null", "w");
  return f;
}

// --- fixed inputs ---------------------------------------------------------

Bytes program_object() {
  Module m("MAIN");
  m.global("main", CODE, 0);
  const uint16_t putc = m.external("putc");
  const uint16_t exit_ = m.external("exit");
  const uint16_t stack = m.external("STKTOP");
  m.external("buf", 0x20);
  // Offset 4 is the zero word that follows the four bytes 'h', 'i', 0, 0 in the data segment.
  m.global("$MEMRY", DATA, 4);
  m.local("msg", DATA, 0);
  m.global("count", UDATA, 0);
  m.local("here", REL, 2, 0);
  m.value_record(CODE, 3);
  // The returned index is what op::value takes below to refer to the start of the data.
  const uint16_t msg_value = m.value_record(DATA, 0);
  m.bytes({0x31}).word(op::symbol(stack));     // LD SP,STKTOP
  m.bytes({0x21}).word(op::value(msg_value));  // LD HL,msg
  m.call().word(op::symbol(putc));
  m.bytes({0x22}).word(op::udata(0));  // LD (count),HL
  m.bytes({0x3E}).byte(op::expr1(op::LOW, op::code(0x123)));
  m.bytes({0x18}).branch(op::code(0));  // JR main
  m.bytes({0xC3}).relword(op::symbol(exit_));
  m.to_data().bytes({'h', 'i', 0, 0}).word(op::zero());
  // Adding 0 leaves the address of exit unchanged but sends it through a two-operand expression.
  m.to_code().call().word(op::expr(op::ADD, op::symbol(exit_), op::constant(0)));
  // Two bytes hold the word that LD (count),HL stores at offset 0.
  m.udata_size(2);
  m.entry(op::code(0));
  m.end();
  return objbuild::object_file({m});
}

namespace {

Module putc_module() {
  Module m("PUTC");
  m.global("putc", CODE, 0);
  const uint16_t exit_ = m.external("exit");
  // LD A,(HL); OR A; RET Z: returns at once on a zero byte, otherwise goes on to call exit.
  m.bytes({0x7E, 0xB7, 0xC8});
  m.call().word(op::symbol(exit_));
  m.bytes({0xC9});
  return m;
}

Module exit_module() {
  Module m("EXIT");
  m.global("exit", CODE, 0);
  // HALT, then RET.
  m.bytes({0x76, 0xC9});
  return m;
}

}  // namespace

Bytes runtime_library() { return Library().add(putc_module()).add(exit_module()).build(); }
Bytes runtime_object() { return objbuild::object_file({putc_module(), exit_module()}); }

Bytes overlay_object() {
  Module m("OVL");
  m.global(".ovbgn", CODE, 0);
  const uint16_t main_ = m.external("main");
  const uint16_t exit_ = m.external("exit");
  m.call().word(op::symbol(main_));
  m.call().word(op::symbol(exit_));
  m.to_data().bytes({1, 2, 3, 4});
  return objbuild::object_file({m});
}

Bytes converter_image() {
  // JP 0103h: three bytes loaded at 0x100, so the letters after them begin at 0x103.
  Bytes b = {0xC3, 0x03, 0x01};
  for (char c = 'A'; c <= 'U'; ++c) b.push_back(static_cast<uint8_t>(c));
  return b;
}

Bytes converter_listing() {
  // The addresses follow converter_image: 21 letters from 0x103, 13 of code up to 0x110 and 8 of
  // data up to 0x118, where the uninitialised segment begins and ends, being empty.
  const std::string text = "0103 _Corg_\r\n0110 _Cend_\r\n0110 _Dorg_\r\n0118 _Dend_\r\n0118 _Uorg_\r\n0118 _Uend_\r\n";
  return Bytes(text.begin(), text.end());
}

// --- fuzz_object_link input -----------------------------------------------

namespace {

std::string hex(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

LinkRequest decode_link_input(const uint8_t* data, size_t size) {
  size_t pos = 0;
  auto next = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
  const uint8_t how = next();
  const uint8_t layout = next();

  LinkRequest r;
  std::vector<std::string>& w = r.words;
  if (how & kVerbose) w.push_back("-v");
  if (how & kWantSym) w.push_back("-t");
  if (how & kWantRsm) w.push_back("-r");
  // A word's index is its bit in the layout byte, so this order must match the kOpt constants.
  static const char* const option_words[] = {"-b", "-c", "-d", "-u", "-s", "+c", "+d"};
  for (int bit = 0; bit < 7; ++bit) {
    if (!(layout & (1 << bit))) continue;
    uint16_t lo = next();
    uint16_t hi = next();
    w.push_back(option_words[bit]);
    // The bytes 00 01 make 0x0100 and are passed as "100", without a prefix.
    w.push_back(hex(static_cast<uint16_t>(lo | (hi << 8))));
  }
  switch (how & 0x30) {
    case kOutImage: w.insert(w.end(), {"-o", "out.bin"}); break;
    case kOutOvr: w.insert(w.end(), {"-o", "out.ovr"}); break;
    case kOutCom: w.insert(w.end(), {"-o", "out.com"}); break;
    // Only kOutDefault gets here; without -o the linker chooses the name.
    default: break;
  }
  // Two bits give exactly the four roles, so file_name is set in each case.
  switch (how & 0x03) {
    case kAlone: r.file_name = "fuzz.o"; break;
    case kAfterProgram:
      r.file_name = "fuzz.o";
      w.push_back("main.o");
      break;
    case kLibrary:
      r.file_name = "fuzz.lib";
      w.push_back("main.o");
      break;
    case kRootModule:
      r.file_name = "fuzz.rsm";
      w.push_back("ovl.o");
      break;
  }
  w.push_back(r.file_name);
  if (how & kTwice) w.push_back(r.file_name);
  if (layout & kLinkRuntime) w.push_back("-lrt");
  // Points into the caller's buffer without copying, so the request must not outlive it. With
  // nothing left the size is 0 and the pointer falls back to the start.
  r.file = pos < size ? data + pos : data;
  r.file_size = pos < size ? size - pos : 0;
  return r;
}

Bytes encode_link_input(uint8_t how, uint8_t layout, const std::vector<uint16_t>& values, const Bytes& file) {
  Bytes out = {how, layout};
  size_t v = 0;
  for (int bit = 0; bit < 7; ++bit) {
    if (!(layout & (1 << bit))) continue;
    // Values are used up only by set bits; when they run out, 0 is written so that the file's
    // bytes still begin where the decoder looks.
    uint16_t value = v < values.size() ? values[v++] : 0;
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
  }
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// --- fuzz_option_file input -------------------------------------------------

bool option_file_acceptable(const uint8_t* data, size_t size) {
  // Masking also catches 0xAF, which is '/' with its high bit set.
  for (size_t i = 0; i < size; ++i)
    if ((data[i] & 0x7F) == '/') return false;
  return true;
}

// --- fuzz_romcv input -------------------------------------------------------

RomcvRequest decode_romcv_input(const uint8_t* data, size_t size) {
  size_t pos = 0;
  const uint8_t how = size > 0 ? data[pos++] : 0;
  auto length = [&]() -> size_t {
    size_t lo = pos < size ? data[pos++] : 0;
    size_t hi = pos < size ? data[pos++] : 0;
    size_t n = lo | (hi << 8);
    // With 10 bytes of input and a first length of 255, pos is 3 and the result is cut to 7, so
    // the copies below stay inside the input.
    return n < size - pos ? n : size - pos;
  };
  RomcvRequest r;
  size_t n = length();
  r.image.assign(data + pos, data + pos + n);
  pos += n;
  size_t m = length();
  r.listing.assign(data + pos, data + pos + m);
  pos += m;
  std::string options = "-";
  while (pos < size && data[pos] != '\n') {
    if (data[pos] == 0) {
      // An argument word ends at a NUL; the rest of the line is dropped.
      while (pos < size && data[pos] != '\n') ++pos;
      break;
    }
    options.push_back(static_cast<char>(data[pos++]));
  }
  // Without a newline pos is already at the end, and the menu comes out empty.
  if (pos < size) ++pos;  // the newline
  r.menu.assign(data + pos, data + size);

  std::vector<std::string>& a = r.args;
  a.push_back("romcv");
  if (how & kOptionsFirst) a.push_back(options);
  if (!(how & kNoImage)) a.push_back("img.com");
  // Exactly one of the two is given, before or after the option word as kOptionsFirst decides.
  a.push_back(how & kNamedOutput ? "out.hex" : "-.");
  if (how & kExtraName) a.push_back("extra.hex");
  if (!(how & kOptionsFirst)) a.push_back(options);
  return r;
}

// Lengths are stored in 16 bits, so image and listing may hold at most 65535 bytes each. The
// options must contain no newline, which would start the menu early, and no NUL, which would cut
// them short.
Bytes encode_romcv_input(uint8_t how, const Bytes& image, const Bytes& listing, const std::string& options,
                         const std::string& menu) {
  Bytes out = {how};
  out.push_back(static_cast<uint8_t>(image.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(image.size() >> 8));
  out.insert(out.end(), image.begin(), image.end());
  out.push_back(static_cast<uint8_t>(listing.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(listing.size() >> 8));
  out.insert(out.end(), listing.begin(), listing.end());
  out.insert(out.end(), options.begin(), options.end());
  out.push_back('\n');
  out.insert(out.end(), menu.begin(), menu.end());
  return out;
}

}  // namespace fuzz
