/*
 * Brings the table to the state a post needs: checks run first, then the companion files are
 * opened and the index is loaded and compared with the chain. The number of the last successful
 * reading is remembered, so repeated calls cost nothing until the table is read again. The file
 * handles outlast such a re-reading, while the index is loaded afresh.
 */
#include "platform/paradox/table/PostPreparation.h"

#include "platform/paradox/table/WriteRefusals.h"

namespace px {

Status PostPreparation::Prepare() {
  if (prepared_for_ == generation_.reads()) return Status::Ok();
  // Cleared before the first step that can fail, so after an error the next call starts over
  // instead of taking the table for prepared.
  prepared_for_.reset();
  // A re-read has left the loaded index behind.
  index_.reset();
  PX_RETURN_IF_ERROR(
      write_refusal::CheckStructure(env_, names_.db, structure_, !names_.primary_index.empty()));
  keys_.Learn();
  PX_RETURN_IF_ERROR(OpenCompanions());
  PX_RETURN_IF_ERROR(LoadIndex());
  PX_RETURN_IF_ERROR(write_refusal::CheckRecords(table_, structure_.header, keys_.order()));
  prepared_for_ = generation_.reads();
  return Status::Ok();
}

Status PostPreparation::OpenCompanions() {
  const bool keyed = structure_.header.keyed();
  if (!names_.primary_index.empty() && !px_file_) {
    // An unkeyed table's stale .px is never written, but the journal names
    // it, so a roll back finds the same files.
    auto file = env_.Open(names_.primary_index, keyed ? OpenMode::kReadWrite : OpenMode::kRead);
    if (!file.ok()) return file.status();
    px_file_ = std::move(file.value());
  }
  if (!names_.validity_checks.empty() && !val_file_) {
    auto file = env_.Open(names_.validity_checks, OpenMode::kReadWrite);
    if (!file.ok()) return file.status();
    val_file_ = std::move(file.value());
  }
  return Status::Ok();
}

Status PostPreparation::LoadIndex() {
  if (!structure_.header.keyed()) return Status::Ok();
  auto tree = IndexTree::Load(*px_file_, names_.primary_index, structure_.header);
  if (!tree.ok()) return tree.status();
  // The tree is kept only after it agrees with the chain; on failure index() stays null.
  PX_RETURN_IF_ERROR(write_refusal::CheckIndexMatchesChain(*tree, names_.primary_index, names_.db,
                                                           structure_.chain));
  index_.emplace(std::move(tree.value()));
  return Status::Ok();
}

std::vector<RollbackJournal::TableFile> PostPreparation::JournalFiles() {
  const std::vector<std::string>& resolved = names_.Resolved();
  std::vector<RollbackJournal::TableFile> files = {{resolved[0], &db_}};
  if (!names_.primary_index.empty()) files.push_back({resolved[1], px_file_.get()});
  // The .val name comes last whether or not there is a .px, so its index is 2 with one and 1
  // without.
  if (!names_.validity_checks.empty()) files.push_back({resolved.back(), val_file_.get()});
  return files;
}

}  // namespace px
