#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/paradox/Env.h"
#include "platform/paradox/Status.h"

namespace px {

// The rollback journal that makes a post atomic over all files of a table.
// Before a post touches a table file, the original bytes of every region it
// will overwrite (and the original size of every file) are written beside the
// table and made durable; deleting the journal is the commit point. A journal
// found later belongs to a writer that died mid-post, and rolling it back
// restores the table as it was before that post. The protocol, step by step,
// is in docs/commit-protocol.md.
class RollbackJournal {
 public:
  // One file of the table. `file` is open for reading and writing, or
  // nullptr when the post creates the file (a roll back then removes it).
  struct TableFile {
    std::string path;
    File* file;
  };
  // A region of files[file_index] that the post will overwrite. Parts past
  // the file's original end need no image: the roll back truncates them.
  struct Region {
    size_t file_index;
    uint64_t offset;
    uint64_t length;
  };

  static std::string PathFor(const std::string& db_path);

  // Saves the original images and seals the journal; returns once all of it
  // is durable. Fails, writing nothing to the table, when a journal exists.
  static Status Write(Env& env, const std::string& journal_path,
                      std::span<const TableFile> files, std::span<const Region> regions);

  // The commit point: removes the journal durably.
  static Status Commit(Env& env, const std::string& journal_path);

  // Restores the files named by `file_paths` (in the order Write was given
  // them) from a journal left behind, then removes it. No journal: nothing
  // to do. A journal cut short before its seal was written never reached
  // the table files and is just removed. A sealed journal that fails its
  // checksum, or that names other files, is left alone and reported as
  // damage: applying it could make the table worse.
  static Status RollBack(Env& env, const std::string& journal_path,
                         std::span<const std::string> file_paths);
};

}  // namespace px
