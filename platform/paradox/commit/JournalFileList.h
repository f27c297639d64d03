#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/commit/RollbackJournalFormat.h"
#include "platform/paradox/env/Env.h"

namespace px::journal {

// Which files a journal may name. A journal lies beside the table and may
// come from anywhere (a folder on a share others write): it names files by
// base name only, the .db under the name the journal's own name carries and
// its companions (.px, .val) under the same stem, each at most once, and
// each of them must be, after following links, one of the table's files.

// The names a journal at `journal_path` gives `file_paths` (the .db first).
std::vector<std::string> NamesFor(const std::string& journal_path,
                                  std::span<const std::string> file_paths);

// The path of each file `files` names, beside the journal, checked against
// the table's files `file_paths`: every name allowed, every named file one
// of the table's, every file of the table named. Otherwise kCorrupt naming
// the first fault.
Status MatchFiles(Env& env, const std::string& journal_path, const std::vector<FileEntry>& files,
                  std::span<const std::string> file_paths, std::vector<std::string>* paths);

}  // namespace px::journal
