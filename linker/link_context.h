// LinkContext: the one record of the link's state, from the command line
// through both passes to the image. Every field starts at zero, null or empty
// unless a default is given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "linker/file_identity.h"
#include "linker/pass1/input_stream.h"
#include "linker/pass1/object_records.h"
#include "linker/pass1/symbol_table.h"
#include "linker/pass2/page_types.h"
#include "objfmt/file_replacement.h"

namespace linker {

// One element of the input list that pass 1 appends to and pass 2 replays.
// An entry is small, as a library link makes one per module it takes; what
// pass 2 needs to know of a file lies in `LinkContext::input_files`.
struct InputEntry {
  enum Kind : uint8_t { kFile = 1, kModule = 2 };
  uint8_t kind = kFile;
  uint32_t module_offset = 0;  // kind 2: offset of the module in the file opened last
  uint32_t file = 0;           // kind 1: its number in `LinkContext::input_files`
};

// A file of the input list.
struct InputFile {
  std::string name;
  uint64_t size = 0;  // as pass 1 found it, when a regular file (else 0)
};

// Told by the library search of every module it takes, before the module is
// read, with the name it is taken for. Nothing in the link depends on it.
struct LinkContext;
struct SearchObserver {
  virtual ~SearchObserver() = default;
  virtual void module_taken(const LinkContext& ctx, const Name8& name, uint16_t block) = 0;
};

// Told by pass 2 of every loader item it reads: the module (the offset of
// its header in the file) once its records are read, then each item's
// offset in the file and first byte, and the end of the module when its end
// item is read. A cross-check of the format's readers watches it; nothing
// in the link depends on it.
struct ItemObserver {
  virtual ~ItemObserver() = default;
  virtual void module_items(uint64_t header_offset) = 0;
  virtual void item(uint64_t offset, uint8_t first) = 0;
  virtual void module_end() = 0;
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A segment on true values, without the 16-bit wrap: where the layout places
// it and its size summed over the modules. Only the checks of the layout read
// these; every value shown or written is the 16-bit one.
struct SegmentExtent {
  uint32_t origin = 0;
  uint32_t size = 0;
  uint32_t end() const { return origin + size; }
};

struct LinkContext {
  std::FILE* out = stdout;  // where every message goes

  // Pass, count and switches.
  uint16_t pass = 1;
  uint32_t error_count = 0;  // never wraps; the exit status is capped at 255
  bool verbose_on = false;
  bool want_sym = false;
  bool want_rsm = false;

  // Addresses and their options.
  uint16_t base_address = 0;
  bool base_given = false;
  uint16_t code_origin = 0;
  bool code_given = false;
  uint16_t data_origin = 0;
  bool data_given = false;
  uint16_t udata_origin = 0;
  bool udata_given = false;
  uint16_t stack_top_value = 0;
  bool stack_given = false;
  uint16_t x_value = 0;
  uint16_t plus_c_value = 0;
  uint16_t plus_d_value = 0;

  // Sizes in pass 1, running addresses in pass 2.
  uint16_t code_size = 0;
  uint16_t data_size = 0;
  uint16_t udata_size = 0;
  uint32_t image_size = 0;
  uint16_t udata_end = 0;
  SegmentExtent code_extent;   // the code
  SegmentExtent data_extent;   // initialised data, common blocks included
  SegmentExtent udata_extent;  // uninitialised data, sized externals included
  uint16_t root_code_size = 0;
  uint16_t root_data_size = 0;
  uint16_t root_udata_size = 0;
  uint16_t max_value_records = 0;
  uint16_t max_symbol_records = 0;
  std::vector<uint16_t> value_slots;
  std::vector<uint16_t> symbol_slots;

  // Names, files and the current input.
  std::string output_name;
  std::string first_input;
  std::string output_extension = ".com";
  std::string lib_prefix;
  const std::string* current_file = nullptr;  // context of diagnostics; null when none
  std::string current_file_name;              // storage for current_file
  ModuleHeader module_header;
  std::unique_ptr<InputStream> input_stream;
  InputBuffer spare_buffer;             // the memory of the input closed last
  objfmt::FileReplacement side_stream;  // written beside its target, renamed over it when complete
  std::vector<InputEntry> input_list;
  std::vector<InputFile> input_files;  // the files kind-1 entries name
  // Every file the link has read (inputs and option files), by its identity
  // on disk as it was opened, so that no output is ever created over one of
  // them.
  std::vector<FileIdentity> files_read;

  SymbolTable symbols;
  SearchObserver* search_observer = nullptr;  // null: nobody watches
  ItemObserver* item_observer = nullptr;      // null: nobody watches

  // Output format and pass-2 state.
  uint16_t format_id = 0;
  uint16_t cpu_id = 1;
  void (*open_hook)(LinkContext&) = nullptr;
  void (*close_hook)(LinkContext&) = nullptr;
  uint16_t ovr_udata_size = 0;
  uint16_t entry_point = 0;
  uint16_t call_opcode = 0;
  uint16_t mod_code_start = 0;
  uint16_t mod_data_start = 0;
  uint16_t* cur_counter = nullptr;
  uint16_t common_counter = 0;

  // Image writer.
  objfmt::FileReplacement output_fd;  // the image, beside its target until complete
  uint32_t output_size = 0;
  uint16_t last_page = 0;
  int32_t cbase = 0;
  int32_t dbase = 0;
  uint16_t cur_segment = 0;  // 0 code, 1 data
  int32_t out_pos = 0;
  uint16_t pc = 0;
  uint16_t use_clock = 0;
  int buffer_count = 0;
  std::vector<PageBuffer> buffers;  // the pool, buffer_count buffers
  PageEntry page_table[kPageCount] = {};
};

}  // namespace linker
