/*
 * Finds the index, validity and BLOB files that lie beside a table's .db file, whatever the case
 * of their names. Find runs one search per extension over the folder's listing, with a few probed
 * spellings where the folder cannot be listed. An empty path in the result means that no such file
 * was found.
 */
#include "platform/paradox/CompanionFiles.h"

#include <algorithm>
#include <vector>

#include "platform/paradox/PathNames.h"

namespace px {
namespace {

// Folds A to Z only, whatever the locale; other bytes must match exactly.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace

// For "data/Orders.DB" and ".px" the wanted name is "Orders.px", and an entry "ORDERS.PX" is
// returned as "data/ORDERS.PX".
std::string CompanionFiles::FindOne(Env& env, const std::string& db_path,
                                    std::string_view extension) {
  const size_t slash = db_path.find_last_of(kPathSeparators);
  const std::string dir = slash == std::string::npos ? "." : db_path.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? "" : db_path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? db_path : db_path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string wanted = stem + std::string(extension);

  auto listing = env.ListDir(dir);
  if (listing.ok()) {
    std::vector<std::string> entries = std::move(listing.value());
    std::sort(entries.begin(), entries.end());  // the same choice on every run
    for (const std::string& entry : entries) {
      if (EqualsIgnoringCase(entry, wanted)) return prefix + entry;
    }
    // A listing that could be read is final; no spellings are probed after it.
    return "";
  }
  // For "Orders.DB" and ".px" this tries Orders.PX, Orders.px, ORDERS.PX and orders.px, in that
  // order.
  for (const std::string& candidate :
       {stem + Upper(extension), stem + Lower(extension), Upper(wanted), Lower(wanted)}) {
    if (env.Exists(prefix + candidate)) return prefix + candidate;
  }
  return "";
}

CompanionFiles CompanionFiles::Find(Env& env, const std::string& db_path) {
  CompanionFiles files;
  files.primary_index = FindOne(env, db_path, ".px");
  files.validity_checks = FindOne(env, db_path, ".val");
  files.blobs = FindOne(env, db_path, ".mb");
  return files;
}

}  // namespace px
