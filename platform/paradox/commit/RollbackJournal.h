#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/env/FolderListing.h"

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
  // One file of the table, open for reading and writing.
  struct TableFile {
    std::string path;
    File* file;
  };
  // A region of files[file_index] that the post overwrites with `new_bytes`.
  // Regions do not overlap. Parts past the file's original end need no old
  // image (the roll back cuts them off), only checksums of the new bytes.
  struct Region {
    size_t file_index;
    uint64_t offset;
    std::span<const uint8_t> new_bytes;
  };

  // The journal of the table `db_path`, beside its real file (every symbolic
  // link followed) and named after the first of the .db's names in that
  // folder (hard links), so that the table has one journal under any name.
  static std::string PathFor(Env& env, const std::string& db_path);
  // The same, with `listed` at hand: its entries serve when they are those
  // of the folder the real .db lies in, which is then not listed again.
  static std::string PathFor(Env& env, const std::string& db_path, const FolderListing& listed);
  // Where the journal is written before it is sealed and durable; only then
  // does it get its name. A file left here never reached the table files.
  static std::string PendingPathFor(const std::string& journal_path);

  // Saves the original images and seals the journal; returns once all of it
  // is durable. Fails, writing nothing to the table, when a journal exists
  // or when the files do not lie beside the journal under the table's name.
  static Status Write(Env& env, const std::string& journal_path,
                      std::span<const TableFile> files, std::span<const Region> regions);

  // The commit point: removes the journal durably.
  static Status Commit(Env& env, const std::string& journal_path);

  // Restores the files named by `file_paths` (the table's files as they are
  // now: the .db first, then every companion that exists) from a journal
  // left behind, then removes it. No journal: nothing to do. The journal is
  // applied and removed only when it is whole and sealed, names exactly the
  // table's own files beside it (same base name, .db/.px/.val, the same
  // files after following links), and every file holds, piece by piece, the
  // post's old or new bytes (appended bytes included) at a size between its
  // sizes before and after the post. Otherwise nothing is written, the
  // journal stays, and the status says what happened and what to do.
  static Status RollBack(Env& env, const std::string& journal_path,
                         std::span<const std::string> file_paths);
};

}  // namespace px
