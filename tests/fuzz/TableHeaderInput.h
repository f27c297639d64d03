#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/paradox/format/TableHeader.h"

namespace fuzz {

// The .DB header that a companion file (.PX, .VAL) is read against. Targets
// that fuzz the companion get only the header bytes, so the file's size is
// taken as large enough for every block the header claims.
inline std::optional<px::TableHeader> ParseHeaderOnly(std::span<const uint8_t> bytes) {
  constexpr uint64_t kLargestFile = uint64_t{0xFFFF} * 32 * 1024 + 0xFFFF;
  auto parsed = px::TableHeader::Parse(bytes, bytes.size() + kLargestFile, "fuzz/T.DB");
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed.value());
}

}  // namespace fuzz
