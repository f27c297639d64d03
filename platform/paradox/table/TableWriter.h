#pragma once

#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/JournalRecovery.h"
#include "platform/paradox/table/PostPreparation.h"
#include "platform/paradox/table/TableFileNames.h"
#include "platform/paradox/table/TableGeneration.h"
#include "platform/paradox/table/TableKeys.h"
#include "platform/paradox/table/TablePosts.h"
#include "platform/paradox/table/TableSharing.h"
#include "platform/paradox/table/TableStructure.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

// The write side of an open table, one part per job, each reaching the
// table only through WriterHost; Table's write functions hand over to the
// part whose job it is (docs/write-side.md says which does what).
struct TableWriter {
  // `db` and `structure` are the table's own: each post changes them;
  // `companions` are the table's files beside its .DB, found in `listing`.
  TableWriter(WriterHost& table, Env& env, File& db, TableStructure& structure,
              const CompanionFiles& companions, const FolderListing& listing, bool read_only)
      : names(env, table.path(), companions, listing),
        generation(table, env, db, structure),
        recovery(env, names, generation),
        sharing(table, env, db, names, generation, recovery, read_only),
        keys(table, structure),
        preparation(table, env, db, structure, names, generation, keys),
        posts(table, env, db, structure, names, generation, sharing, keys, preparation) {}
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  TableFileNames names;
  TableGeneration generation;  // the counter behind Table::generation()
  JournalRecovery recovery;    // a dead writer's journal; rolled_back_on_open()
  TableSharing sharing;        // the write lock, read spans, record locks
  TableKeys keys;
  PostPreparation preparation;
  TablePosts posts;  // insert, update, delete, record locks of edits
};

}  // namespace px
