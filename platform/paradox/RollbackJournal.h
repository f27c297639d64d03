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
// restores the table as it was before that post, unless another program has
// written to the table since: the journal also knows each file's size after
// the post and checksums of every region's new bytes, and a file that holds
// neither the old nor the new state is left alone. The protocol, step by
// step, is in docs/commit-protocol.md.
class RollbackJournal {
 public:
  // One file of the table. `file` is open for reading and writing, or
  // nullptr when the post creates the file (a roll back then removes it).
  struct TableFile {
    std::string path;
    File* file;
  };
  // A region of files[file_index] that the post overwrites with `new_bytes`.
  // Regions do not overlap. Parts past the file's original end need no old
  // image: the roll back cuts them off.
  struct Region {
    size_t file_index;
    uint64_t offset;
    std::span<const uint8_t> new_bytes;
  };

  // The journal of the table `db_path`, beside its real file: a table
  // reached under two names (a symbolic link) has one journal.
  static std::string PathFor(Env& env, const std::string& db_path);

  // Saves the original images and seals the journal; returns once all of it
  // is durable. Fails, writing nothing to the table, when a journal exists.
  static Status Write(Env& env, const std::string& journal_path,
                      std::span<const TableFile> files, std::span<const Region> regions);

  // The commit point: removes the journal durably.
  static Status Commit(Env& env, const std::string& journal_path);

  // Restores the files named by `file_paths` (the table's files as they are
  // now: the .db first, then every companion that exists) from a journal
  // left behind, then removes it. No journal: nothing to do. A journal cut
  // short before its seal was written never reached the table files and is
  // just removed. Nothing is written, the journal stays, and the status says
  // why, when the journal is damaged, names other files than the table has,
  // or when a file holds neither the post's old nor its new bytes or size:
  // applying it then could destroy what another program wrote.
  static Status RollBack(Env& env, const std::string& journal_path,
                         std::span<const std::string> file_paths);
};

}  // namespace px
