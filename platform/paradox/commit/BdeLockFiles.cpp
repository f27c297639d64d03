/*
 * Looks for lock files next to a table and decides from them whether writing to it must be
 * refused. CheckNotInUse takes the candidates from Find, follows each one's links, asks the
 * environment whether another process holds the result, and turns the first held file into a
 * kLocked status. Neither method keeps state, so an answer describes only the moment of the call.
 */
#include "platform/paradox/commit/BdeLockFiles.h"

#include <algorithm>

#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/text/CaseFold.h"

namespace px {
std::vector<std::string> BdeLockFiles::Find(Env& env, const std::string& db_path) {
  const std::string dir = DirName(db_path);
  const std::string name = BaseName(db_path);
  // Cut from db_path itself, so the results keep the caller's spelling of the folder:
  // "data/labels.db" gives "data/", a bare "labels.db" gives an empty prefix.
  const std::string prefix = db_path.substr(0, db_path.size() - name.size());
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::vector<std::string> wanted = {"pdoxusrs.lck", "paradox.lck",
                                           AsciiLowerCase(stem) + ".lck"};

  std::vector<std::string> found;
  auto listing = env.ListDir(dir);
  if (listing.ok()) {
    std::vector<std::string> entries = std::move(listing.value());
    // With several lock files held, the sorted order settles which one the refusal names.
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) {
      if (std::find(wanted.begin(), wanted.end(), AsciiLowerCase(entry)) != wanted.end()) {
        found.push_back(prefix + entry);
      }
    }
    return found;
  }
  // Without a listing, the spellings the engine and copies of its folders use.
  for (const std::string& lower : wanted) {
    // One hit per name is enough: where the file system ignores case, both spellings reach the
    // same file, and without the break it would be reported twice.
    for (const std::string& spelling : {AsciiUpperCase(lower), lower}) {
      if (env.Exists(prefix + spelling)) {
        found.push_back(prefix + spelling);
        break;
      }
    }
  }
  return found;
}

Status BdeLockFiles::CheckNotInUse(Env& env, const std::string& db_path,
                                   const std::string& table_name) {
  for (const std::string& lock_file : Find(env, db_path)) {
    // A process holds the file a link leads to, and shows it under that
    // file's own name.
    if (!env.HeldByAnotherProcess(env.ResolvedPath(lock_file))) continue;  // left by a crash
    const std::string file = BaseName(lock_file);
    return Status(StatusCode::kLocked,
                  "Die Tabelle '" + table_name + "' ist gerade in Pelora geöffnet (Sperrdatei '" +
                      file + "'). Bitte schließen Sie zuerst Pelora und versuchen Sie es dann "
                      "noch einmal.");
  }
  return Status::Ok();
}

}  // namespace px
