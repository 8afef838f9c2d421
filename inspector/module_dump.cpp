/*
 * Writes one object module as readable text: the header, then the symbol and value records, then
 * the loader items decoded one at a time from the file's bytes. dump_module drives this. For each
 * item it prints the place held in a Place, turns the item into text with item_text, and then lets
 * follow move the place on, so a line shows where its item begins to store.
 */
#include "inspector/module_dump.h"

#include "inspector/c_names.h"
#include "inspector/operand_text.h"

namespace zldump {

namespace {

using objfmt::Item;
using objfmt::ItemKind;

const char* magic_text(uint16_t magic) { return magic == objfmt::kRootMagic ? "root-symbol module" : "object module"; }

void dump_header(std::FILE* out, const objfmt::ObjectModule& m, const objfmt::NameMap* names) {
  const objfmt::ModuleHeader& h = m.header;
  std::fprintf(out, "\nmodule %s%s at offset 0x%llx (%s, magic 0x%04x)\n", module_name(h).c_str(),
               c_name_note(names, h.name, objfmt::NameEntry::kModule).c_str(),
               static_cast<unsigned long long>(m.offset), magic_text(h.magic), h.magic);
  std::fprintf(out, "  code_bytes 0x%04x  data_bytes 0x%04x  udata_bytes 0x%04x\n", h.code_bytes, h.data_bytes,
               h.udata_bytes);
  std::fprintf(out, "  symbol_offset 0x%04x  value_offset 0x%04x  value_end 0x%04x  module_length 0x%04x\n",
               h.symbol_offset, h.value_offset, h.value_end, h.module_length);
}

// The bracketed indexes are the numbers that operands use: sym[3] or val[3] in an item line means
// the record shown as [3] here.
void dump_records(std::FILE* out, const objfmt::ObjectModule& m, const objfmt::NameMap* names) {
  std::fprintf(out, "  symbol records: %zu\n", m.symbols.size());
  for (size_t i = 0; i < m.symbols.size(); ++i) {
    const objfmt::SymbolRecord& r = m.symbols[i];
    std::fprintf(out, "    [%zu] %-6s %-12s value 0x%04x base %u  %s%s\n", i,
                 objfmt::symbol_type_name(r.effective_type()), objfmt::flag_names(r.flags).c_str(), r.value, r.base,
                 objfmt::printable_name(r.name).c_str(),
                 c_name_note(names, r.name, objfmt::NameEntry::kGlobal).c_str());
  }
  std::fprintf(out, "  value records: %zu\n", m.values.size());
  for (size_t i = 0; i < m.values.size(); ++i) {
    const objfmt::ValueRecord& r = m.values[i];
    std::fprintf(out, "    [%zu] %-6s flags 0x%02x value 0x%04x base %u\n", i, objfmt::symbol_type_name(r.type),
                 r.flags, r.value, r.base);
  }
}

// Where the items store: the module's code, its data, or data placed at a
// symbol, each from 0 at the start of the module.
struct Place {
  char segment = 'c';
  // One counter each for code, data and data at a symbol, picked by index(). Switching between
  // code and data leaves both counts alone, so a return to code goes on where it stopped.
  uint32_t pos[3] = {0, 0, 0};
  size_t index() const { return segment == 'c' ? 0 : segment == 'd' ? 1 : 2; }
};

// `stream` must be the start of the item stream, since item offsets count from there. operand_text
// shows a symbol by its name and collects its slot number in `slots`; the numbers are added at the
// end, as in "printf  ; sym[3]", to lead back to the record.
std::string item_text(const Item& item, const uint8_t* stream, const objfmt::ObjectModule& m) {
  std::vector<uint16_t> slots;
  std::string text = objfmt::item_name(item.kind);
  switch (item.kind) {
    case ItemKind::kLiteral:
      for (uint32_t i = 0; i < item.count; ++i) {
        char hex[4];
        // The bytes begin one past the item's own offset. Four characters hold the space, two hex
        // digits and the terminating null.
        std::snprintf(hex, sizeof hex, " %02x", stream[item.offset + 1 + i]);
        text += hex;
      }
      break;
    case ItemKind::kGap: text += " " + number_text(item.count); break;
    case ItemKind::kDataAtSymbol: {
      // This item carries a bare symbol number and no operand, so a one-node operand is built to
      // get the same naming and slot note as the others.
      objfmt::Operand at{objfmt::OperandNode{objfmt::OperandKind::kSymbolSlot, 0, item.symbol, 0}};
      text += " " + operand_text(at, m.symbols, slots);
      break;
    }
    case ItemKind::kWord:
    case ItemKind::kByte:
    case ItemKind::kBranch:
    case ItemKind::kEntry:
    case ItemKind::kRelativeWord: text += " " + operand_text(item.operand, m.symbols, slots); break;
    default: break;
  }
  if (!slots.empty()) {
    text += "  ;";
    for (uint16_t s : slots) text += " sym[" + std::to_string(s) + "]";
  }
  return text;
}

// Called after the item's line is written. A gap of 5 at code position 0x10 is shown at 0010, and
// the next item at 0015.
void follow(Place& p, const Item& item) {
  switch (item.kind) {
    case ItemKind::kToCode: p.segment = 'c'; break;
    case ItemKind::kToData: p.segment = 'd'; break;
    case ItemKind::kDataAtSymbol:
      p.segment = '@';
      // Each such item starts a new run at its own symbol, so the count begins again.
      p.pos[2] = 0;
      break;
    case ItemKind::kGap: p.pos[p.index()] += item.count; break;
    default: p.pos[p.index()] += objfmt::stored_bytes(item); break;
  }
}

}  // namespace

std::string module_name(const objfmt::ModuleHeader& h) {
  const std::string name = objfmt::printable_name(h.name);
  return name.empty() ? "(unnamed)" : name;
}

bool dump_module(std::FILE* out, const objfmt::Bytes& file, const objfmt::ObjectModule& m, objfmt::FormatError& error,
                 const objfmt::NameMap* names) {
  dump_header(out, m, names);
  dump_records(out, m, names);
  const uint64_t start = m.offset + m.header.items_offset();
  if (start > file.size()) {
    error = {file.size(), "loader items begin past the end of the file"};
    return false;
  }
  const uint8_t* stream = file.data() + start;
  objfmt::ItemDecoder decoder(stream, file.size() - start);
  std::fprintf(out, "  loader items from 0x%04x:\n", m.header.items_offset());
  Place place;
  Item item;
  while (decoder.next(item, error)) {
    // Counted from the module's start, like the header's offsets, not from the start of the file.
    const uint32_t at = static_cast<uint32_t>(m.header.items_offset() + item.offset);
    if (item.kind == ItemKind::kEnd) {
      std::fprintf(out, "    %04x          end\n", at);
      break;
    }
    std::fprintf(out, "    %04x  %c %04x  %s\n", at, place.segment, place.pos[place.index()] & 0xFFFF,
                 item_text(item, stream, m).c_str());
    follow(place, item);
  }
  // next() also returns false at a plain end of the stream; done() tells that from a fault. The
  // decoder counts from the first item, so the fault's offset is moved to count from the start of
  // the file.
  if (!decoder.done()) {
    error.offset += start;
    return false;
  }
  if (!decoder.saw_end_item()) std::fprintf(out, "    (the file ends before an end item)\n");
  return true;
}

}  // namespace zldump
