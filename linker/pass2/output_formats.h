// Output formats, chosen by the extension of the output name: a com program
// (base 0x100, a jump to the entry point ahead of the code), an ovr overlay
// (a 10-byte header, placed above the root program) or a bare image.
#pragma once

#include <cstdint>
#include <string>

namespace linker {

struct LinkContext;

using FormatHook = void (*)(LinkContext&);

struct OutputFormat {
  uint16_t format_id;
  uint16_t cpu_id;
  const char* extension;
  FormatHook select_hook;
  FormatHook open_hook;
  FormatHook close_hook;
};

void select_format(LinkContext& ctx);
void finish_output(LinkContext& ctx);

void com_select(LinkContext& ctx);
void com_open(LinkContext& ctx);
void com_close(LinkContext& ctx);
void ovr_select(LinkContext& ctx);
void ovr_open(LinkContext& ctx);
void ovr_close(LinkContext& ctx);
void image_open(LinkContext& ctx);

// Whether the com format's start-up jump, when it is written, would lie over
// initialised data at the base.
bool start_jump_covers_data(const LinkContext& ctx);

}  // namespace linker
