// Pass 1: reads each input file as it is named, tells object files, libraries
// and root-symbol modules apart, enters their symbols and records every file
// and module in the input list that pass 2 replays.
#pragma once

#include <cstdint>
#include <string>

#include "linker/pass1/input_stream.h"

namespace linker {

struct LinkContext;

// Reads one input file in pass 1. Every failure ends the link.
int pass1_file(LinkContext& ctx, const std::string& name);

// Opens an input file and makes it the context of diagnostics. In pass 1 it
// also checks the first header and records the file. Returns 0, or -1 when
// the file cannot be opened. `known_size` is the size pass 1 found the file
// a regular file of (pass 2 does not ask for it again), or 0.
int open_input(LinkContext& ctx, const std::string& name, uint64_t known_size = 0);

// Reads the symbols and sizes of the module whose header, at `offset` of the
// current input, is already in module_header.
void read_module(LinkContext& ctx, uint32_t offset);

void add_input(LinkContext& ctx, uint8_t kind, const std::string& name, uint32_t offset = 0, uint64_t file_size = 0);

// Reads the next 24 bytes of the current input into module_header; false
// when fewer than 24 bytes are left.
bool read_header(LinkContext& ctx);

void close_input(LinkContext& ctx);

// What open_input has an input stream do when the file can be read no
// further before its end: the link cannot go on with part of a file. No
// memory is "Insufficent memory!"; a read error makes the file one that
// cannot be read in pass 1 ("Can't open.") and a module that cannot be read
// again in pass 2 ("Cannot read module on pass2.").
[[noreturn]] void input_failed(LinkContext& ctx, ReadFailure why);

}  // namespace linker
