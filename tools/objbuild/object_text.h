// Compiler for the text description of object files and libraries read by
// mkobj (the format is described in docs/object_text_format.md).
#pragma once

#include <string>

#include "tools/objbuild/object_builder.h"

namespace objbuild {

struct TextResult {
  bool ok = false;
  bool library = false;  // the text described a library rather than an object file
  Bytes bytes;           // the file's contents when ok
  std::string error;     // "source:line: message" when not ok
};

// Compiles a whole description; `source` names it in error messages.
TextResult compile_text(const std::string& text, const std::string& source = "input");

}  // namespace objbuild
