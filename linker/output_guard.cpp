/*
 * Keeps the identities of the files read and looks a path up among them by a linear search.
 */
#include "linker/output_guard.h"

#include <algorithm>
#include <optional>

#include "linker/file_identity.h"
#include "linker/link_context.h"

namespace linker {

bool same_file(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = identity_of_path(a);
  // Two empty optionals compare equal, so the first is tested: two paths that name nothing are not
  // one file.
  return first && first == identity_of_path(b);
}

void record_file_read(LinkContext& ctx, const FileIdentity& id) { ctx.files_read.push_back(id); }

bool names_file_read(const LinkContext& ctx, const std::string& path) {
  const std::optional<FileIdentity> target = identity_of_path(path);
  if (!target) return false;
  return std::find(ctx.files_read.begin(), ctx.files_read.end(), *target) != ctx.files_read.end();
}

}  // namespace linker
