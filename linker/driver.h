// The link, start to end: banner, the command line with pass 1, the work
// between the passes, pass 2, and the exit status.
#pragma once

#include <string>
#include <vector>

namespace linker {

struct LinkContext;

// Runs a whole link with the command-line words that follow the program's
// name, and returns the exit status: the count of errors (capped at 255), or
// 10 after a fatal error.
int run_link(const std::vector<std::string>& words);
int run_link(LinkContext& ctx, const std::vector<std::string>& words);

void pass2(LinkContext& ctx);

// The source name with everything from the last "." of its last path
// component (after the last "/") replaced by the extension, which begins
// with its own "."; or with the extension appended when that component has
// no "." other than one it begins with.
std::string make_name(const std::string& source, const std::string& extension);

}  // namespace linker
