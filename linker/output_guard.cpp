#include "linker/output_guard.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "linker/link_context.h"

namespace linker {

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool names_file_read(const LinkContext& ctx, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  std::unordered_set<std::string> seen;
  for (const std::string& input : ctx.files_read) {
    if (!seen.insert(input).second) continue;
    if (same_file(path, input)) return true;
  }
  return false;
}

}  // namespace linker
