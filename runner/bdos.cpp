/*
 * Serves the system calls of a CP/M program on the console and the host files. call() picks the
 * service by the number in C, passes on DE or E, and leaves the result in the registers through
 * set_result; bios() serves direct jump-table entries and sets AF itself. Both either return to
 * the program and give back nothing, or give back a Stop that ends the run. The user number kept
 * here and the current drive kept by the host files share one memory byte at kDriveUser, which the
 * calls that change them rewrite.
 */
#include "runner/bdos.h"

#include <string>

#include "runner/memory_map.h"

namespace zlrun {

namespace {

// clang-format off
const char* const kFunctionNames[] = {
    "system reset",         "console input",        "console output",      "reader input",
    "punch output",         "list output",          "direct console I/O",  "get I/O byte",
    "set I/O byte",         "print string",         "read console buffer", "get console status",
    "return version number", "reset disk system",   "select disk",         "open file",
    "close file",           "search for first",     "search for next",     "delete file",
    "read sequential",      "write sequential",     "make file",           "rename file",
    "return login vector",  "return current disk",  "set DMA address",     "get allocation vector",
    "write protect disk",   "get read-only vector", "set file attributes", "get disk parameters",
    "set/get user code",    "read random",          "write random",        "compute file size",
    "set random record",    "reset drive",          "access drive",        "free drive",
    "write random with zero fill",
};
// clang-format on

std::string hex(unsigned value, int digits) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

}  // namespace

// The table is indexed by function number, so its order matters. It also names functions that
// call() does not serve, for use in the trace and the error message.
const char* Bdos::function_name(unsigned function) {
  return function < std::size(kFunctionNames) ? kFunctionNames[function] : "no such function";
}

// The machine, console, files and error stream are held by reference or pointer, so they must
// outlive this object.
Bdos::Bdos(Machine& m, Console& console, HostFiles& files, std::FILE* err, bool trace)
    : m_(m), console_(console), files_(files), err_(err), trace_(trace) {}

// A byte result goes to A and L, with H (and B) beside it, as the BDOS leaves them.
void Bdos::set_result(uint8_t a, uint8_t h) {
  // The flags in the low byte of AF are kept, and so is C below.
  m_.set_reg(regAF, static_cast<uint16_t>(a << 8 | (m_.reg(regAF) & 0xFF)));
  m_.set_reg(regHL, static_cast<uint16_t>(h << 8 | a));
  m_.set_reg(regBC, static_cast<uint16_t>(h << 8 | (m_.reg(regBC) & 0xFF)));
}

void Bdos::print_string(uint16_t addr) {
  // At most a whole memory's worth: a string without its '$' ends there.
  for (unsigned n = 0; n < 0x10000 && m_.read(addr) != '$'; ++n, addr = static_cast<uint16_t>(addr + 1))
    console_.write(m_.read(addr));
}

// The buffer holds its room, then the count and the text. Characters go
// into it, echoed, until Enter (CR) or the end of the input, which is echoed
// as CR; characters past the room are dropped.
void Bdos::read_line(uint16_t buffer) {
  uint8_t room = m_.read(buffer);
  uint8_t count = 0;
  for (;;) {
    uint8_t c = console_.read();
    if (c == '\r' || c == 0x1A) break;
    // Tested before the echo, so a dropped character is not shown either. It also keeps `count`
    // from passing 255.
    if (count >= room) continue;
    console_.write(c);
    ++count;
    // `count` is already raised here, so the first character lands at buffer + 2, after the room
    // and count bytes.
    m_.write(static_cast<uint16_t>(buffer + 1 + count), c);
  }
  console_.write('\r');
  m_.write(static_cast<uint16_t>(buffer + 1), count);
}

std::optional<Stop> Bdos::call() {
  const uint8_t function = static_cast<uint8_t>(m_.reg(regBC) & 0xFF);
  const uint16_t de = m_.reg(regDE);
  const uint8_t e = static_cast<uint8_t>(de & 0xFF);
  // The word on the stack is the return address, just past a three-byte CALL: a return address of
  // 0108h gives a caller of 0105h. It is taken before the service runs, while the stack still
  // holds it.
  const uint16_t caller = static_cast<uint16_t>(m_.read_word(m_.reg(regSP)) - 3);
  std::optional<Stop> stop;
  switch (function) {
    case 0: stop = Stop{StopKind::WarmBoot, ""}; break;
    case 1: {
      uint8_t c = console_.read();
      console_.write(c);
      set_result(c);
      break;
    }
    case 2:
      console_.write(e);
      set_result(0);
      break;
    case 6:
      // E = FFh asks for input: a waiting character comes back without echo, or 0 at once when
      // none is ready. Other values of E are written out.
      if (e == 0xFF)
        set_result(console_.ready() ? console_.read() : 0);
      else
        console_.write(e), set_result(0);
      break;
    case 9:
      print_string(de);
      set_result(0);
      break;
    case 10:
      read_line(de);
      set_result(0);
      break;
    case 11: set_result(console_.ready() ? 0xFF : 0); break;
    case 12: set_result(0x22, 0); break;
    case 13:
      files_.reset();
      // User number in the high four bits, drive in the low four; the drive part becomes 0 here.
      m_.write(kDriveUser, static_cast<uint8_t>(user_ << 4));
      set_result(0);
      break;
    case 14: {
      uint8_t a = files_.select(e);
      // A failed select leaves the byte as it was. User 3 on drive 1 gives 31h.
      if (a == 0) m_.write(kDriveUser, static_cast<uint8_t>(user_ << 4 | files_.current_drive()));
      set_result(a);
      break;
    }
    case 15: set_result(files_.open(de)); break;
    case 16: set_result(files_.close(de)); break;
    case 17: set_result(files_.search_first(de)); break;
    case 18: set_result(files_.search_next()); break;
    case 19: set_result(files_.erase(de)); break;
    case 20: set_result(files_.read_sequential(de)); break;
    case 21: set_result(files_.write_sequential(de)); break;
    case 22: set_result(files_.make(de)); break;
    case 23: set_result(files_.rename(de)); break;
    case 25: set_result(files_.current_drive()); break;
    case 26:
      files_.set_dma(de);
      set_result(0);
      break;
    case 32:
      // FFh asks for the user number instead of setting it.
      if (e == 0xFF) {
        set_result(user_);
      } else {
        // Cut to 0 to 15 so that it fits the high half of the shared byte.
        user_ = e & 0x0F;
        m_.write(kDriveUser, static_cast<uint8_t>(user_ << 4 | files_.current_drive()));
        set_result(0);
      }
      break;
    case 33: set_result(files_.read_random(de)); break;
    case 34: set_result(files_.write_random(de)); break;
    case 35: set_result(files_.file_size(de)); break;
    case 36:
      files_.set_random_record(de);
      set_result(0);
      break;
    default:
      stop =
          Stop{StopKind::Unimplemented, "BDOS function " + std::to_string(function) + " (" + function_name(function) +
                                            ") is not implemented, called from " + hex(caller, 4) + "h"};
  }
  // Traced after the service, so A shows its result; for a call that ends the run, A is still what
  // the program had there.
  if (trace_) {
    console_.flush();  // the program's output so far comes before the line
    std::fprintf(err_, "zlrun: bdos %u (%s) DE=%04X from %04Xh -> A=%02X\n", function, function_name(function), de,
                 caller, m_.reg(regAF) >> 8);
  }
  // A fault or a failed console write takes the place of a stop chosen above, and returns before
  // the warnings are printed.
  if (auto fault = files_.take_fault()) return Stop{StopKind::Error, *fault};
  if (auto why = console_.write_failure()) return Stop{StopKind::Error, "cannot write standard output: " + *why};
  for (const std::string& w : files_.take_warnings()) std::fprintf(err_, "zlrun: warning: %s\n", w.c_str());
  // Only a call that lets the program go on returns to its caller.
  if (!stop) m_.do_return();
  return stop;
}

std::optional<Stop> Bdos::bios(unsigned index) {
  const uint16_t caller = static_cast<uint16_t>(m_.read_word(m_.reg(regSP)) - 3);
  switch (index) {
    case 0:
    case 1: return Stop{StopKind::WarmBoot, ""};
    // The result goes into A, the high byte of AF, and the flags are cleared.
    case 2: m_.set_reg(regAF, static_cast<uint16_t>((console_.ready() ? 0xFF : 0) << 8)); break;
    // Not echoed, unlike BDOS function 1.
    case 3: m_.set_reg(regAF, static_cast<uint16_t>(console_.read() << 8)); break;
    // The character comes in C here, while BDOS function 2 takes it from E.
    case 4: console_.write(static_cast<uint8_t>(m_.reg(regBC) & 0xFF)); break;
    default:
      // Each table entry is a three-byte jump, so entry 5 is reported at FF0Fh.
      return Stop{StopKind::Unimplemented, "BIOS entry " + std::to_string(index) + " (at " +
                                               hex(kBiosBase + 3 * index, 4) + "h) is not implemented, called from " +
                                               hex(caller, 4) + "h"};
  }
  m_.do_return();
  return std::nullopt;
}

}  // namespace zlrun
