// A com program as Intel hex: data records of 16 bytes at the addresses the
// image's bytes are loaded at (the first at 0x100), so that loading the
// records gives the image back byte for byte; then the end-of-file record.
// Lines end with CR LF, digits are upper case. (romcv's records differ on
// purpose: it packs the data behind the code, as a ROM holds them.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zlcc {

// False when the image would run past address 0xFFFF.
bool intel_hex(const std::vector<uint8_t>& image, uint16_t load_address, std::string& text);

}  // namespace zlcc
