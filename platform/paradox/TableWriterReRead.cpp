// TableWriter's re-reading: whether another program has posted since this handle
// last looked, and reading the table again when it has.
#include "platform/paradox/TableWriter.h"

#include <algorithm>

#include "platform/paradox/FileReading.h"
#include "platform/paradox/Table.h"

namespace px {
namespace {

constexpr size_t kFixedHeader = 0x58;
// Header bytes whose change shows that another program has written the
// table: record and block counts, chain ends, change counters, the next
// autoincrement value and the free list.
constexpr std::pair<size_t, size_t> kWatched[] = {{0x00, 0x12}, {0x2D, 0x2F}, {0x49, 0x4F}};

}  // namespace

Status TableWriter::Refresh() {
  PX_RETURN_IF_ERROR(ViewConsistently(false));
  Status status = RefreshLocked(false);
  ReleaseLock();
  return status;
}

Status TableWriter::RefreshLocked(bool force) {
  if (!force && !stale_) {
    std::vector<uint8_t> fixed(kFixedHeader);
    size_t present = 0;
    PX_RETURN_IF_ERROR(ReadPadded(*t_.file_, 0, fixed, &present));
    const std::vector<uint8_t>& known = t_.header_.raw;
    bool same = present == kFixedHeader;
    for (const auto& [begin, end] : kWatched) {
      same = same && std::equal(fixed.begin() + begin, fixed.begin() + end, known.begin() + begin);
    }
    if (same) return Status::Ok();
  }
  return Reload();
}

Status TableWriter::Reload() {
  ++generation_;
  Status status = ReadTableAgain();
  if (!status.ok()) {
    // Whatever was read halfway must not be used: until a reload succeeds the
    // table shows no records, and every change tries to reload first.
    t_.chain_.Clear();
    t_.records_before_.clear();
    t_.free_blocks_.clear();
    t_.header_.num_records = 0;
    t_.block_cache_.Clear();
    stale_ = true;
  }
  return status;
}

Status TableWriter::ReadTableAgain() {
  stale_ = true;
  prepared_ = false;
  index_.reset();
  // Another program may have restructured the table; what we decode records
  // with must stay valid, so such a table has to be opened anew.
  std::vector<std::pair<FieldType, uint8_t>> layout;
  for (const FieldDescriptor& f : t_.header_.fields) layout.emplace_back(f.type, f.size_byte);
  const uint16_t key_fields = t_.header_.key_field_count;

  auto size = t_.file_->Size();
  if (!size.ok()) return size.status();
  t_.file_size_ = size.value();
  t_.chain_.Clear();
  t_.records_before_.clear();
  t_.free_blocks_.clear();
  t_.block_cache_.Clear();
  PX_RETURN_IF_ERROR(t_.ReadHeader());
  std::vector<std::pair<FieldType, uint8_t>> now;
  for (const FieldDescriptor& f : t_.header_.fields) now.emplace_back(f.type, f.size_byte);
  if (now != layout || t_.header_.key_field_count != key_fields) {
    return Status(StatusCode::kUnsupported,
                  "Der Aufbau der Tabelle '" + t_.path_ +
                      "' wurde von einem anderen Programm geändert; bitte öffnen Sie sie neu.");
  }
  PX_RETURN_IF_ERROR(t_.WalkChain());
  PX_RETURN_IF_ERROR(t_.WalkFreeList());
  if (t_.header_.keyed() && !t_.companions_.primary_index.empty()) {
    auto file = env_.Open(t_.companions_.primary_index, OpenMode::kRead);
    if (!file.ok()) return file.status();
    auto index = PrimaryIndex::Read(*file.value(), t_.companions_.primary_index, t_.header_);
    if (!index.ok()) return index.status();
    PX_RETURN_IF_ERROR(index->CheckAgainst(t_.header_, t_.chain_));
    t_.primary_index_ = std::make_unique<PrimaryIndex>(std::move(index.value()));
  }
  stale_ = false;
  return Status::Ok();
}

}  // namespace px
