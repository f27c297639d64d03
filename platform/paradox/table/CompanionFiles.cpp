/*
 * Finds the files that lie beside a table and share its name up to the extension, ignoring ASCII
 * case. The path is split into folder, prefix and stem, and the sorted folder listing is searched
 * for a match. If the folder cannot be listed, a fixed set of likely spellings is probed with
 * Exists instead. An empty string means that nothing was found.
 */
#include "platform/paradox/table/CompanionFiles.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/text/CaseFold.h"

namespace px {
namespace {

struct TablePathParts {
  std::string dir;     // to list
  std::string prefix;  // to put before a companion's name: "" or the folder with its separator
  std::string stem;    // the table's name without its extension
};

// "data/Kunden.db" gives "data", "data/" and "Kunden"; a bare "Kunden.db" gives ".", "" and
// "Kunden". Only the last dot counts, so "a.b.db" has the stem "a.b".
TablePathParts SplitTablePath(const std::string& db_path) {
  const size_t slash = db_path.find_last_of(kPathSeparators);
  const std::string name = BaseName(db_path);
  const size_t dot = name.find_last_of('.');
  return {slash == std::string::npos ? "." : db_path.substr(0, slash),
          slash == std::string::npos ? "" : db_path.substr(0, slash + 1),
          dot == std::string::npos ? name : name.substr(0, dot)};
}

// .Xnn/.Ynn (nn: the field number in hex) and .XGn/.YGn.
bool IsSecondaryIndexExtension(std::string_view extension) {
  if (extension.size() != 3) return false;
  const std::string upper = AsciiUpperCase(extension);
  if (upper[0] != 'X' && upper[0] != 'Y') return false;
  // The cast matters: isxdigit is undefined for negative char values, which bytes above 127 can
  // be.
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // "X0A" passes here and "YG3" below; G is no hex digit, so the two forms cannot be confused.
  if (hex(upper[1]) && hex(upper[2])) return true;
  return upper[1] == 'G' && std::isalnum(static_cast<unsigned char>(upper[2]));
}

}  // namespace

namespace {

// The folder's entries, sorted so that every run makes the same choice among
// names differing only in case; nothing when the folder cannot be listed.
std::optional<std::vector<std::string>> SortedListing(Env& env, const std::string& dir) {
  auto listing = env.ListDir(dir);
  // Kept apart from an empty list: an empty folder settles that there is no companion, while
  // nullopt makes the callers probe for names.
  if (!listing.ok()) return std::nullopt;
  std::vector<std::string> entries = std::move(listing.value());
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string FindIn(Env& env, const TablePathParts& parts,
                   const std::optional<std::vector<std::string>>& listing,
                   std::string_view extension) {
  const std::string& prefix = parts.prefix;
  const std::string& stem = parts.stem;
  const std::string wanted = stem + std::string(extension);
  if (listing) {
    for (const std::string& entry : *listing) {
      // Returns the name as the folder spells it, so the path also opens on a file system that
      // respects case.
      if (EqualsAsciiIgnoreCase(entry, wanted)) return prefix + entry;
    }
    return "";
  }
  // For "Kunden" and ".px" this tries Kunden.PX, Kunden.px, KUNDEN.PX and kunden.px. A mixed
  // spelling such as Kunden.Px is found only through a listing.
  for (const std::string& candidate :
       {stem + AsciiUpperCase(extension), stem + AsciiLowerCase(extension), AsciiUpperCase(wanted),
        AsciiLowerCase(wanted)}) {
    if (env.Exists(prefix + candidate)) return prefix + candidate;
  }
  return "";
}

}  // namespace

std::string CompanionFiles::FindOne(Env& env, const std::string& db_path,
                                    std::string_view extension) {
  const TablePathParts parts = SplitTablePath(db_path);
  return FindIn(env, parts, SortedListing(env, parts.dir), extension);
}

CompanionFiles CompanionFiles::Find(Env& env, const std::string& db_path) {
  FolderListing listing;
  return Find(env, db_path, &listing);
}

CompanionFiles CompanionFiles::Find(Env& env, const std::string& db_path,
                                    FolderListing* listing) {
  // One listing serves all three: an open should not list the folder per companion.
  const TablePathParts parts = SplitTablePath(db_path);
  auto entries = SortedListing(env, parts.dir);
  CompanionFiles files;
  files.primary_index = FindIn(env, parts, entries, ".px");
  files.validity_checks = FindIn(env, parts, entries, ".val");
  files.blobs = FindIn(env, parts, entries, ".mb");
  listing->dir = parts.dir;
  // Tells the receiver whether empty entries mean an empty folder or one that could not be listed.
  listing->listed = entries.has_value();
  listing->entries = entries ? std::move(*entries) : std::vector<std::string>();
  return files;
}

std::string CompanionFiles::FindSecondaryIndex(Env& env, const std::string& db_path) {
  const TablePathParts parts = SplitTablePath(db_path);
  const std::string& dir = parts.dir;
  const std::string& prefix = parts.prefix;
  const std::string& stem = parts.stem;
  const auto same_stem = [&](std::string_view entry) {
    // The 4 is the dot plus three characters; comparing the sizes first also keeps the index into
    // `entry` within bounds.
    if (entry.size() != stem.size() + 4 || entry[stem.size()] != '.') return false;
    return EqualsAsciiIgnoreCase(entry.substr(0, stem.size()), stem) &&
           IsSecondaryIndexExtension(entry.substr(stem.size() + 1));
  };
  if (const auto listing = SortedListing(env, dir)) {
    for (const std::string& entry : *listing) {
      if (same_stem(entry)) return entry;
    }
    return "";
  }
  // Without a listing, try the names such an index can have.
  static const char kHex[] = "0123456789ABCDEF";
  // Each kind has 256 hex names and 10 with G, each in two spellings, so a table without such an
  // index costs 1064 Exists calls. Letters after G, which the listing accepts, are not tried.
  for (const char kind : {'X', 'Y'}) {
    std::vector<std::string> extensions;
    // The two hex digits come from the halves of i: 26 gives "1A".
    for (int i = 0; i < 256; ++i) extensions.push_back({kind, kHex[i >> 4], kHex[i & 15]});
    for (int i = 0; i < 10; ++i) extensions.push_back({kind, 'G', static_cast<char>('0' + i)});
    for (const std::string& upper : extensions) {
      for (const std::string& extension : {upper, AsciiLowerCase(upper)}) {
        if (env.Exists(prefix + stem + "." + extension)) return stem + "." + extension;
      }
    }
  }
  return "";
}

}  // namespace px
