// Instructions: the operands classified into shapes, the dialect's table
// called, and what the table emits handed to the pass's emission.
#pragma once

#include <cstddef>
#include <string>

namespace zlas {

class Assembly;

// The instruction `mnemonic` (upper case) with its operands from token `pos` on.
void instruction(Assembly& a, const std::string& mnemonic, size_t pos);

}  // namespace zlas
