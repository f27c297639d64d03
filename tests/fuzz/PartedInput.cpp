/*
 * Cuts a fuzz input into views at its separators and builds new inputs from old ones. Both
 * builders copy the parts out, change or exchange some, join them again and store what fits the
 * caller's buffer. Their choices come from a generator started with the seed passed in.
 */
#include "tests/fuzz/PartedInput.h"

#include <algorithm>
#include <cstring>
#include <random>

// libFuzzer's own mutator, available to custom mutators.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace fuzz {
namespace {

// Copies, not views: Mutate writes its result over the very bytes it split.
std::vector<std::vector<uint8_t>> SplitCopies(const uint8_t* data, size_t size, size_t count) {
  PartedInput input(data, size, count);
  std::vector<std::vector<uint8_t>> parts;
  for (size_t i = 0; i < count; ++i) parts.push_back(input.copy(i));
  return parts;
}

// Without the check for no parts, the count of separators would wrap around.
size_t JoinedSize(const std::vector<std::vector<uint8_t>>& parts) {
  size_t size = parts.empty() ? 0 : (parts.size() - 1) * PartedInput::kSeparator.size();
  for (const auto& part : parts) size += part.size();
  return size;
}

// Cuts the tail off when the room is short, which can cost the last parts and their separators.
size_t Store(const std::vector<uint8_t>& joined, uint8_t* out, size_t max_size) {
  const size_t size = std::min(joined.size(), max_size);
  std::memcpy(out, joined.data(), size);
  return size;
}

}  // namespace

PartedInput::PartedInput(const uint8_t* data, size_t size, size_t count) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t end = i + 1 < count ? text.find(kSeparator, start) : std::string_view::npos;
    // Only a part that ran to the end puts start past size: "a@@PART@@b" in three parts gives "a",
    // "b" and an empty one.
    if (start > size) {
      parts_.emplace_back();
      continue;
    }
    if (end == std::string_view::npos) end = size;
    parts_.emplace_back(data + start, end - start);
    start = end + kSeparator.size();
  }
}

std::vector<uint8_t> PartedInput::Join(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> out;
  out.reserve(JoinedSize(parts));
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.insert(out.end(), kSeparator.begin(), kSeparator.end());
    out.insert(out.end(), parts[i].begin(), parts[i].end());
  }
  return out;
}

size_t PartedInput::Mutate(uint8_t* data, size_t size, size_t max_size, unsigned seed,
                           size_t count) {
  std::minstd_rand random(seed);
  if (random() % 16 == 0) return LLVMFuzzerMutate(data, size, max_size);
  auto parts = SplitCopies(data, size, count);
  // Prefer parts that hold something: an empty one stands for a missing file,
  // which is worth trying now and then but is mostly a waste.
  size_t which = random() % count;
  if (parts[which].empty() && random() % 4 != 0) {
    for (size_t step = 1; step < count; ++step) {
      const size_t other = (which + step) % count;
      if (!parts[other].empty()) {
        which = other;
        break;
      }
    }
  }
  // Separators count too: parts of 10 and 5 bytes join to 23, so 18 are taken when the second is
  // chosen. With max_size 20 it is cut to 2.
  const size_t others = JoinedSize(parts) - parts[which].size();
  // Past this check room is at least 1, enough for the byte an empty part gets.
  if (others >= max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::vector<uint8_t>& part = parts[which];
  const size_t room = max_size - others;
  if (part.empty()) {
    // A missing file comes into being with one byte; later rounds grow it.
    part.push_back(static_cast<uint8_t>(random()));
  } else {
    const size_t old_size = std::min(part.size(), room);
    // The mutator may write up to room bytes, so the buffer must be that long before the call.
    part.resize(room);
    part.resize(std::min(LLVMFuzzerMutate(part.data(), old_size, room), room));
  }
  return Store(Join(parts), data, max_size);
}

size_t PartedInput::CrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2,
                              size_t size2, uint8_t* out, size_t max_out_size, unsigned seed,
                              size_t count) {
  std::minstd_rand random(seed);
  auto parts = SplitCopies(data1, size1, count);
  auto other = SplitCopies(data2, size2, count);
  for (size_t i = 0; i < count; ++i) {
    // Parts change places only with their own index, so each keeps its role.
    if (random() % 2 == 0) parts[i] = std::move(other[i]);
  }
  return Store(Join(parts), out, max_out_size);
}

}  // namespace fuzz
