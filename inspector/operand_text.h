// Operands of loader items as a reader writes them: "code+0x12", "printf",
// "(a-b)>>8", "high(buf+0x10)". Symbol slots show the name of their record.
#pragma once

#include <string>
#include <vector>

#include "objfmt/items.h"
#include "objfmt/records.h"

namespace zldump {

// The operand's text; `symbols` are the module's records, for names. The
// numbers of the symbol slots it mentions are added to `slots_used`.
std::string operand_text(const objfmt::Operand& operand, const std::vector<objfmt::SymbolRecord>& symbols,
                         std::vector<uint16_t>& slots_used);

// A number as the dump writes it: below 10 in decimal, else 0x and hex.
std::string number_text(uint32_t n);

}  // namespace zldump
