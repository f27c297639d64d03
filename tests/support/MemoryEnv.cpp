/*
 * Keeps a file system in memory: a sorted map leads from path to node, and a node holds the bytes,
 * the write permission and the locks of one file. Open looks up or creates a node and hands it to
 * a MemoryFile, which from then on works on the node and no longer on the path. Removing or
 * renaming therefore changes only the map, while open handles go on with the node they have. The
 * env and its handles share one state, whose single mutex is taken by each operation that touches
 * the map or a node's contents.
 */
#include "tests/support/MemoryEnv.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

namespace testsupport {

using px::LockKind;
using px::OpenMode;
using px::Status;
using px::StatusCode;
using px::StatusOr;

namespace {

struct LockRange {
  uint64_t owner;
  uint64_t start;
  uint64_t end;  // exclusive
  LockKind kind;
};

// The exclusive end of a lock range: offset 5 with length 10 gives 15. A sum that would overflow
// is capped at the largest value, so an end never wraps round to below its start.
uint64_t RangeEnd(uint64_t offset, uint64_t length) {
  // As with fcntl, length 0 reaches to the end of every possible file.
  if (length == 0 || length > std::numeric_limits<uint64_t>::max() - offset) {
    return std::numeric_limits<uint64_t>::max();
  }
  return offset + length;
}

// Removes [start, end) of `owner`'s ranges, splitting those that straddle it.
void CutOwnerRange(std::vector<LockRange>* locks, uint64_t owner, uint64_t start, uint64_t end) {
  // Cutting [40, 60) out of [0, 100) leaves [0, 40) and [60, 100); a range wholly inside the cut
  // leaves nothing. The caller must hold the state's mutex.
  std::vector<LockRange> kept;
  for (const LockRange& r : *locks) {
    if (r.owner != owner || r.end <= start || r.start >= end) {
      kept.push_back(r);
      continue;
    }
    if (r.start < start) kept.push_back({r.owner, r.start, start, r.kind});
    if (r.end > end) kept.push_back({r.owner, end, r.end, r.kind});
  }
  *locks = std::move(kept);
}

}  // namespace

// The file apart from its name. The path map and the open handles share ownership, so it lives
// until the last of them lets go.
struct MemoryEnv::Node {
  explicit Node(uint64_t number) : id(number) {}
  uint64_t id;
  int64_t version = 0;  // the file's times
  std::vector<uint8_t> bytes;
  bool writable = true;
  uint64_t read_calls = 0;
  std::vector<LockRange> locks;
};

// Owned jointly by the env and its handles, so the mutex a handle needs is still there if the
// handle outlives the env.
struct MemoryEnv::State {
  mutable std::mutex mutex;
  std::map<std::string, std::shared_ptr<Node>> files;
  std::set<std::string> held_by_others;
  uint64_t next_owner = 1;
  uint64_t next_id = 1;

  std::shared_ptr<Node> NewNode() { return std::make_shared<Node>(next_id++); }
};

namespace {

class MemoryFile : public px::File {
 public:
  MemoryFile(std::shared_ptr<MemoryEnv::State> state, std::shared_ptr<MemoryEnv::Node> node,
             std::string path, bool writable, uint64_t owner)
      : state_(std::move(state)),
        node_(std::move(node)),
        path_(std::move(path)),
        writable_(writable),
        owner_(owner) {}

  // The node may live on in the map or in other handles, so this owner's ranges must be taken out
  // here, or they would block others for good.
  ~MemoryFile() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CutOwnerRange(&node_->locks, owner_, 0, std::numeric_limits<uint64_t>::max());
  }

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++node_->read_calls;
    const auto& bytes = node_->bytes;
    size_t n = 0;
    // A read across the end is short, not an error: 20 bytes asked for at offset 90 of a 100-byte
    // file give 10.
    if (offset < bytes.size()) n = std::min<uint64_t>(out.size(), bytes.size() - offset);
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), n, out.begin());
    *bytes_read = n;
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    if (!writable_) return NotWritable();
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& bytes = node_->bytes;
    // A write beyond the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file make
    // it 24 bytes long, with 10 to 19 zero.
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size(), 0);
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<ptrdiff_t>(offset));
    ++node_->version;
    return Status::Ok();
  }

  StatusOr<uint64_t> Size() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return static_cast<uint64_t>(node_->bytes.size());
  }

  Status Truncate(uint64_t size) override {
    if (!writable_) return NotWritable();
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A size above the present one lengthens the file with zeros.
    node_->bytes.resize(size, 0);
    ++node_->version;
    return Status::Ok();
  }

  Status Sync() override { return Status::Ok(); }

  Status Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const uint64_t end = RangeEnd(offset, length);
    for (const LockRange& r : node_->locks) {
      // Ends are exclusive, so [0, 10) and [10, 20) do not overlap. Overlapping ranges of two
      // handles are allowed only when both locks are not exclusive.
      const bool overlap = r.start < end && offset < r.end;
      const bool conflict = kind == LockKind::kExclusive || r.kind == LockKind::kExclusive;
      if (r.owner != owner_ && overlap && conflict) {
        return Status(StatusCode::kLocked,
                      "Die Datei '" + path_ + "' wird von einem anderen Programm gesperrt.");
      }
    }
    // Reached only when no other handle conflicts, so a refused lock leaves the handle's earlier
    // ranges untouched. Cutting first lets the new kind replace the old one, which is how a handle
    // turns its own lock from one kind into the other.
    CutOwnerRange(&node_->locks, owner_, offset, end);
    node_->locks.push_back({owner_, offset, end, kind});
    return Status::Ok();
  }

  Status Unlock(uint64_t offset, uint64_t length) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    CutOwnerRange(&node_->locks, owner_, offset, RangeEnd(offset, length));
    return Status::Ok();
  }

 private:
  Status NotWritable() const {
    return Status(StatusCode::kIoError, "Die Datei '" + path_ + "' ist nur zum Lesen geöffnet.");
  }

  std::shared_ptr<MemoryEnv::State> state_;
  std::shared_ptr<MemoryEnv::Node> node_;
  std::string path_;
  bool writable_;
  uint64_t owner_;
};

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

Status NotFound(const std::string& path) {
  return Status(StatusCode::kFileNotFound, "Die Datei '" + path + "' wurde nicht gefunden.");
}

}  // namespace

MemoryEnv::MemoryEnv() : state_(std::make_shared<State>()) {}
MemoryEnv::~MemoryEnv() = default;

void MemoryEnv::SetFile(const std::string& path, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto& node = state_->files[path];
  // An existing node is kept, so its id, permission and locks stay, and handles already open see
  // the new bytes.
  if (!node) node = state_->NewNode();
  node->bytes = std::move(bytes);
  ++node->version;
}

std::optional<std::vector<uint8_t>> MemoryEnv::FileBytes(const std::string& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->files.find(path);
  if (it == state_->files.end()) return std::nullopt;
  return it->second->bytes;
}

void MemoryEnv::SetWritable(const std::string& path, bool writable) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->files.find(path);
  if (it != state_->files.end()) it->second->writable = writable;
}

bool MemoryEnv::CopyFromDisk(const std::filesystem::path& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // SetFile takes the mutex itself; holding it here as well would deadlock, since std::mutex is
  // not recursive.
  SetFile(to, std::move(bytes));
  return true;
}

uint64_t MemoryEnv::ReadCalls(const std::string& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->files.find(path);
  return it == state_->files.end() ? 0 : it->second->read_calls;
}

StatusOr<std::unique_ptr<px::File>> MemoryEnv::Open(const std::string& path, OpenMode mode) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->files.find(path);
  std::shared_ptr<Node> node;
  if (mode == OpenMode::kCreateExclusive) {
    if (it != state_->files.end()) {
      return Status(StatusCode::kIoError, "Die Datei '" + path + "' gibt es bereits.");
    }
    node = state_->NewNode();
    state_->files[path] = node;
  } else {
    if (it == state_->files.end()) return NotFound(path);
    node = it->second;
    if (mode == OpenMode::kReadWrite && !node->writable) {
      return Status(StatusCode::kReadOnly,
                    "Die Datei '" + path + "' darf nicht geschrieben werden.");
    }
  }
  // Fixed for the life of the handle: a later SetWritable affects new opens, not this one. The
  // fresh owner number is what keeps two handles on the same path apart when they lock.
  const bool writable = mode != OpenMode::kRead;
  return std::unique_ptr<px::File>(
      new MemoryFile(state_, std::move(node), path, writable, state_->next_owner++));
}

bool MemoryEnv::Exists(const std::string& path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->files.count(path)) return true;
  const std::string dir = path + "/";
  // Keys are sorted, so if any path starts with "a/", the first key not less than "a/" does. The
  // slash keeps "ab/x" from making "a" look like a directory.
  auto it = state_->files.lower_bound(dir);
  return it != state_->files.end() && it->first.compare(0, dir.size(), dir) == 0;
}

bool MemoryEnv::IsWritable(const std::string& path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->files.find(path);
  return it != state_->files.end() && it->second->writable;
}

StatusOr<px::FileInfo> MemoryEnv::Stat(const std::string& path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  px::FileInfo info;
  auto it = state_->files.find(path);
  if (it == state_->files.end()) {
    const std::string dir = path + "/";
    auto below = state_->files.lower_bound(dir);
    if (below == state_->files.end() || below->first.compare(0, dir.size(), dir) != 0) {
      return NotFound(path);
    }
    // Directories have no node, so the other fields keep their defaults.
    info.kind = px::FileKind::kDirectory;
    return info;
  }
  const Node& node = *it->second;
  info.kind = px::FileKind::kRegular;
  info.size = node.bytes.size();
  info.links = 1;
  info.file_id = node.id;
  // Both times come from the one version counter, so a permission change, which does not advance
  // it, shows in neither.
  info.modified = info.changed = node.version;
  return info;
}

Status MemoryEnv::CopyPermissions(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto source = state_->files.find(from);
  if (source == state_->files.end()) return NotFound(from);
  auto target = state_->files.find(to);
  if (target == state_->files.end()) return NotFound(to);
  target->second->writable = source->second->writable;
  return Status::Ok();
}

Status MemoryEnv::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->files.erase(path) == 0) return NotFound(path);
  return Status::Ok();
}

Status MemoryEnv::Rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->files.find(from);
  if (it == state_->files.end()) return NotFound(from);
  // The node is taken out before the erase, which ends both the iterator and the map's share of
  // it. A file already at the target loses its name, but handles open on it keep its node.
  auto node = it->second;
  state_->files.erase(it);
  state_->files[to] = std::move(node);
  return Status::Ok();
}

Status MemoryEnv::SyncDir(const std::string&) {
  return Status::Ok();
}

StatusOr<std::vector<std::string>> MemoryEnv::ListDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<std::string> names;
  for (const auto& [path, node] : state_->files) {
    // Lists direct children that are files: "a/b/c.db" has the parent "a/b" and does not appear
    // under "a". Paths without a slash belong to ".", and an unknown directory gives an empty
    // list.
    if (ParentOf(path) == dir) names.push_back(path.substr(path.find_last_of('/') + 1));
  }
  return names;
}

void MemoryEnv::SetHeldByAnotherProcess(const std::string& path, bool held) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (held) {
    // Marks the path string, not a node, so the file need not exist and a rename does not carry
    // the mark along.
    state_->held_by_others.insert(path);
  } else {
    state_->held_by_others.erase(path);
  }
}

bool MemoryEnv::HeldByAnotherProcess(const std::string& path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->held_by_others.count(path) != 0;
}

}  // namespace testsupport
