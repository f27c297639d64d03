#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"

namespace px {

// The files of a table being created. Each is written under a temporary
// name beside its final one ("NAME.db" as "NAME.db.entsteht"), and Publish()
// renames them into place, the .db last: other programs and a later create
// find either no table or a whole one, whenever the creator dies.
//
// The temporary .db is created first and carries a lock for as long as the
// creator lives. A temporary .db without that lock is therefore the leftover
// of a create that died: RemoveLeftovers() takes it away together with
// every other file that create made, so that a new create can start.
class NewTableFiles {
 public:
  static constexpr const char* kSuffix = ".entsteht";
  // Where the creator's lock lies in the temporary .db.
  static constexpr uint64_t kCreatingLockOffset = 0x4000000000000000;

  NewTableFiles(Env& env, std::string db_path);
  ~NewTableFiles();
  NewTableFiles(const NewTableFiles&) = delete;
  NewTableFiles& operator=(const NewTableFiles&) = delete;

  // The refusal to overwrite `path`, an existing file.
  static Status AlreadyThere(const std::string& path);

  // Removes what a create of this table that died left behind; kLocked when
  // a create is still at work. Nothing when no create of it died.
  Status RemoveLeftovers();

  // Creates `final_path` under its temporary name; the .db must come first.
  StatusOr<File*> Create(const std::string& final_path);
  Status SyncAll();
  // Renames every file into place, the .db last, and makes the names durable.
  // A final name that exists meanwhile is not overwritten: the create fails.
  Status Publish();
  // Removes every file created (or published, before the .db was) so far.
  // Best effort: a removal that fails cannot be helped any more.
  void Abandon();

 private:
  struct Entry {
    std::string final_path;
    std::unique_ptr<File> file;
    bool published = false;
  };
  std::string CompanionPath(const char* lower_extension) const;

  Env& env_;
  std::string db_path_;
  std::string dir_;
  std::vector<Entry> files_;
  bool published_ = false;
};

}  // namespace px
