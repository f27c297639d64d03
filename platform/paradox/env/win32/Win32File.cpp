#include "platform/paradox/env/win32/Win32File.h"

#include <algorithm>

#include "platform/paradox/env/win32/SystemErrorStatus.h"

namespace px::win32 {
namespace {

// ReadFile and WriteFile move at most a DWORD's worth per call.
constexpr uint64_t kMaxTransfer = uint64_t{1} << 30;

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

}  // namespace

Win32File::~Win32File() {
  // Closing the handle releases its locks as well.
  CloseHandle(handle_);
}

Status Win32File::ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) {
  size_t done = 0;
  while (done < out.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(out.size() - done, kMaxTransfer));
    OVERLAPPED position = At(offset + done);
    DWORD got = 0;
    if (!ReadFile(handle_, out.data() + done, wanted, &got, &position)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return SystemErrorStatus(error, path_, "gelesen");
    }
    if (got == 0) break;
    done += got;
  }
  *bytes_read = done;
  return Status::Ok();
}

Status Win32File::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(data.size() - done, kMaxTransfer));
    OVERLAPPED position = At(offset + done);
    DWORD written = 0;
    if (!WriteFile(handle_, data.data() + done, wanted, &written, &position)) {
      return SystemErrorStatus(GetLastError(), path_, "geschrieben");
    }
    if (written == 0) {
      return SystemErrorStatus(ERROR_HANDLE_DISK_FULL, path_, "geschrieben");
    }
    done += written;
  }
  return Status::Ok();
}

StatusOr<uint64_t> Win32File::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_, &size)) return SystemErrorStatus(GetLastError(), path_, "gelesen");
  return static_cast<uint64_t>(size.QuadPart);
}

Status Win32File::Truncate(uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) {
    return SystemErrorStatus(GetLastError(), path_, "gekürzt");
  }
  return Status::Ok();
}

Status Win32File::Sync() {
  if (!FlushFileBuffers(handle_)) return SystemErrorStatus(GetLastError(), path_, "gesichert");
  return Status::Ok();
}

Status Win32File::Lock(uint64_t offset, uint64_t length, LockKind kind) {
  const auto range = std::make_pair(offset, length);
  const auto held = held_.find(range);
  if (held == held_.end()) {
    PX_RETURN_IF_ERROR(LockRange(offset, length, kind));
    held_[range] = kind;
    return Status::Ok();
  }
  const LockKind previous = held->second;
  if (previous == kind) return Status::Ok();
  UnlockRange(offset, length);
  held_.erase(held);
  Status status = LockRange(offset, length, kind);
  if (status.ok()) {
    held_[range] = kind;
  } else if (LockRange(offset, length, previous).ok()) {
    held_[range] = previous;
  }
  return status;
}

Status Win32File::Unlock(uint64_t offset, uint64_t length) {
  const auto held = held_.find(std::make_pair(offset, length));
  if (held == held_.end()) return Status::Ok();
  UnlockRange(offset, length);
  held_.erase(held);
  return Status::Ok();
}

Status Win32File::LockRange(uint64_t offset, uint64_t length, LockKind kind) {
  OVERLAPPED position = At(offset);
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (kind == LockKind::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (!LockFileEx(handle_, flags, 0, static_cast<DWORD>(length),
                  static_cast<DWORD>(length >> 32), &position)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      return Status(StatusCode::kLocked,
                    "Die Datei '" + path_ + "' wird von einem anderen Programm gesperrt.");
    }
    return SystemErrorStatus(error, path_, "gesperrt");
  }
  return Status::Ok();
}

void Win32File::UnlockRange(uint64_t offset, uint64_t length) {
  OVERLAPPED position = At(offset);
  UnlockFileEx(handle_, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
               &position);
}

}  // namespace px::win32
