// mkobj: compiles a text description of object modules into an object file
// or a library.
//
//   mkobj input.txt [-o output]
//
// Without -o the output is the input name with its extension replaced by
// ".o", or by ".lib" when the text describes a library. The output is never
// written over the input.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "objfmt/file_replacement.h"
#include "tools/objbuild/object_text.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: mkobj input.txt [-o output]\n");
  return 2;
}

std::string replace_extension(const std::string& name, const std::string& ext) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
  return name.substr(0, dot) + ext;
}

// Whether the output would be written over the input, however either is spelt.
bool names_the_input(const std::string& output, const std::string& input) {
  std::error_code ec;
  return output == input || (std::filesystem::equivalent(output, input, ec) && !ec);
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o") {
      if (i + 1 >= argc || !output.empty()) return usage();
      output = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      if (!input.empty()) return usage();
      input = a;
    }
  }
  if (input.empty()) return usage();

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkobj: cannot open %s\n", input.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  const objbuild::TextResult r = objbuild::compile_text(text.str(), input);
  if (!r.ok) {
    std::fprintf(stderr, "%s\n", r.error.c_str());
    return 1;
  }
  if (output.empty()) output = replace_extension(input, r.library ? ".lib" : ".o");
  if (names_the_input(output, input)) {
    std::fprintf(stderr, "mkobj: %s is the input; it is not overwritten\n", output.c_str());
    return 1;
  }

  std::string why;
  if (!objfmt::replace_file(output, r.bytes, why)) {
    std::fprintf(stderr, "mkobj: cannot write %s: %s\n", output.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
