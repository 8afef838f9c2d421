// CP/M files on host files: each drive is a host folder; a file is a host
// file whose name fits 8.3 (matched without regard to case; a new file gets
// its name upper-cased). Records are 128 bytes: record n is bytes n*128 to
// n*128+127 of the host file, and the last record of a file whose size is no
// multiple of 128 reads padded with 1Ah. Every call works on an FCB in the
// program's memory, as the BDOS functions do, and gives the value for A.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/machine.h"

namespace zlrun {

using CpmName = std::array<uint8_t, 11>;  // name and type, space-padded, upper case

// The CP/M name of a host file name, when it has one.
std::optional<CpmName> cpm_name_of(const std::string& host_name);
// "NAME.TYP" (or "NAME" for a blank type).
std::string host_name_of(const CpmName& name);

class HostFiles {
 public:
  HostFiles(Machine& m, const std::array<std::optional<std::string>, 16>& drives);
  ~HostFiles();
  HostFiles(const HostFiles&) = delete;
  HostFiles& operator=(const HostFiles&) = delete;

  // Drives and the DMA address.
  void reset();
  uint8_t select(uint8_t drive);
  uint8_t current_drive() const { return current_; }
  void set_dma(uint16_t addr) { dma_ = addr; }

  uint8_t open(uint16_t fcb);
  uint8_t close(uint16_t fcb);
  uint8_t search_first(uint16_t fcb);
  uint8_t search_next();
  uint8_t erase(uint16_t fcb);
  uint8_t read_sequential(uint16_t fcb);
  uint8_t write_sequential(uint16_t fcb);
  uint8_t make(uint16_t fcb);
  uint8_t rename(uint16_t fcb);
  uint8_t read_random(uint16_t fcb);
  uint8_t write_random(uint16_t fcb);
  uint8_t file_size(uint16_t fcb);
  void set_random_record(uint16_t fcb);

  // A host file failed in a way that ends the run: the message, once.
  std::optional<std::string> take_fault();
  // Warnings (a file that could not be made, removed or renamed).
  std::vector<std::string> take_warnings();

 private:
  struct Entry {
    CpmName name;
    std::string host;  // the name in the folder
  };
  struct OpenFile {
    std::string path;
    int fd = -1;
    bool writable = false;
  };
  using Key = std::pair<uint8_t, CpmName>;

  std::optional<uint8_t> drive_of(uint16_t fcb) const;
  std::vector<Entry> list(uint8_t drive) const;
  std::vector<Entry> matching(uint8_t drive, const CpmName& pattern) const;
  CpmName name_at(uint16_t addr) const;
  OpenFile* file_for(uint16_t fcb, bool for_writing);
  void forget(const Key& key);
  uint8_t read_record(uint16_t fcb, uint32_t record);
  uint8_t write_record(uint16_t fcb, uint32_t record);
  uint32_t records_of(const OpenFile& f) const;
  void set_record_count(uint16_t fcb, uint32_t records);
  void fail(const std::string& text);

  Machine& m_;
  std::array<std::optional<std::string>, 16> drives_;
  uint8_t current_ = 0;
  uint16_t dma_;
  std::map<Key, OpenFile> open_;
  std::vector<Entry> found_;  // what the last search found, and how far it is given out
  size_t found_next_ = 0;
  uint8_t found_drive_ = 0;
  std::optional<std::string> fault_;
  std::vector<std::string> warnings_;
};

}  // namespace zlrun
