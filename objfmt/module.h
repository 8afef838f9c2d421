// An object module as a whole: where its header, records and loader items lie
// in a file, read into plain records, and laid out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "objfmt/format_error.h"
#include "objfmt/items.h"
#include "objfmt/records.h"

namespace objfmt {

// What the first word of a file says it is.
enum class FileKind : uint8_t { kObject, kRoot, kLibrary, kUnknown };
FileKind classify_file(const uint8_t* bytes, size_t size);

struct ObjectModule {
  uint64_t offset = 0;  // of the header, in the file
  ModuleHeader header;
  std::vector<SymbolRecord> symbols;
  std::vector<ValueRecord> values;
  uint32_t items_offset = 0;  // from the module's first byte
  uint32_t items_length = 0;  // up to and including the end item
  bool items_ended = false;   // false when the file ends before an end item
  bool records_read = false;  // the header is a module's and its records are read
  // Bytes from the first that a reader of the module looks at: the header,
  // the records and the item stream.
  uint32_t extent = 0;
};

// Reads the module whose header is at `offset` of the file's bytes. The
// records are read from symbol_offset on, the value records right behind the
// symbol records, and the item stream from its start up to its end item or
// the end of the file. False, with the place and the fault, when the header is
// no module's, its offsets run backwards, a record lies past the end of the
// file, or the item stream holds a byte that is no item. A fault in the item
// stream is found last: the header and records are then read already.
bool read_module(const uint8_t* file, size_t file_size, uint64_t offset, ObjectModule& module, FormatError& error);

// The modules of an object file, back to back from offset 0: each further
// module starts module_length bytes after the one before; the file ends at
// the first place that holds no module header (or at a module_length of 0).
// On a fault the module at fault is the last one in `modules`, read as far
// as it could be.
bool read_object_file(const uint8_t* file, size_t file_size, std::vector<ObjectModule>& modules, FormatError& error);

// A module laid out from its parts: the header's magic, name and sizes are
// taken from `fields`; its offsets and module_length are computed. With
// `records_first` the records follow the header and the items follow them;
// otherwise the items follow the header and the records follow the items.
// The module is padded with zeros to a multiple of `pad_to` (0 or 1: none).
// `items` is written as it is: it should end with an end item.
Bytes lay_out_module(const ModuleHeader& fields, const std::vector<SymbolRecord>& symbols,
                     const std::vector<ValueRecord>& values, const Bytes& items, bool records_first,
                     uint16_t pad_to = 0);

}  // namespace objfmt
