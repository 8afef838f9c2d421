// The why mode: the linker's own pass 1 runs over a link's command line,
// and what it did is told: which library modules it takes, for which name,
// and which module's reference asked for it; which names stay undefined
// although a library holds a module that defines them, because the walk of
// that library had passed the module when the name was first wanted.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "objfmt/tool_messages.h"

namespace zldump {

// `words` are the linker's command-line words. The linker prints no banner
// here; what it says during pass 1 (warnings, or the message that ends the
// link) is shown after the view, each line marked "linker:".
void explain_link(std::FILE* out, objfmt::ToolMessages& msg, const std::vector<std::string>& words);

}  // namespace zldump
