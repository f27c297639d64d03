/*
 * Rewrites engine messages so that quoted paths appear under the name the user gave.
 * NameFilesAsGiven swaps the exact table path, then goes through the known folders for
 * neighbouring files; both steps use ReplaceQuoted, which scans from left to right and copies the
 * rest unchanged.
 */
#include "platform/db/TableNameAsGiven.h"

#include <algorithm>

namespace {

// Replaces every "'<from>…'" (the quoted text up to the next quote, when
// `whole` only the exact "'<from>'") by what `rename` makes of the rest.
template <typename Rename>
std::string ReplaceQuoted(const std::string& text, const std::string& from, bool whole,
                          const Rename& rename) {
  const std::string opening = "'" + from;
  std::string out;
  size_t done = 0;
  for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, done)) {
    const size_t rest = at + opening.size();
    const size_t closing = text.find('\'', rest);
    if (closing == std::string::npos || (whole && closing != rest)) {
      out.append(text, done, rest - done);
      done = rest;
      continue;
    }
    out.append(text, done, at + 1 - done);
    out += rename(text.substr(rest, closing - rest));
    done = closing;
  }
  out.append(text, done, std::string::npos);
  return out;
}

}  // namespace

std::string NameFilesAsGiven(const std::string& text, const TableNameAsGiven& name) {
  // The exact path goes first: the folder step alone would keep the found file's spelling,
  // USERLABELS2.DB where the user wrote userlabels2.db.
  std::string named =
      ReplaceQuoted(text, name.found, true, [&](const std::string&) { return name.given; });
  const size_t separator = name.given.find_last_of("/\\");
  if (separator == std::string::npos) return named;
  const std::string given_folder = name.given.substr(0, separator + 1);
  const char given_separator = name.given[separator];
  for (std::string folder : name.found_folders) {
    if (folder.empty()) continue;
    // The closing slash keeps "/a/b" from matching a file in "/a/bc".
    if (folder.back() != '/') folder += '/';
    named = ReplaceQuoted(named, folder, false, [&](std::string rest) {
      std::replace(rest.begin(), rest.end(), '/', given_separator);
      return given_folder + rest;
    });
  }
  return named;
}
