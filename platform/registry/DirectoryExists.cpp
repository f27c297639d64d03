/*
 * Maps the path through the Env before looking at its kind; a failure at either step counts as no
 * directory.
 */
#include "platform/registry/DirectoryExists.h"

bool DirectoryExists(const std::string& path, px::Env& env) {
  if (path.empty()) return false;
  const px::StatusOr<std::string> mapped = env.MapPath(path);
  if (!mapped.ok()) return false;
  const px::StatusOr<px::FileInfo> info = env.Stat(mapped.value());
  return info.ok() && info->kind == px::FileKind::kDirectory;
}
