#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fuzz {

// A fuzz input that stands for several files (a table's .DB, .PX, .VAL, .MB)
// or for a file and what to do with it. The parts are joined by a separator
// that no real table holds, so that seeds can be made with `cat` and a
// mutation of one file leaves the others intact.
class PartedInput {
 public:
  static constexpr std::string_view kSeparator = "@@PART@@";

  // Splits `data` into exactly `count` parts; missing parts are empty, and a
  // separator after the last expected one belongs to the last part.
  PartedInput(const uint8_t* data, size_t size, size_t count);

  size_t count() const { return parts_.size(); }
  std::span<const uint8_t> part(size_t i) const { return parts_[i]; }
  std::vector<uint8_t> copy(size_t i) const { return {parts_[i].begin(), parts_[i].end()}; }

  static std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts);

  // libFuzzer's custom mutator and cross-over for inputs of `count` parts:
  // they change one part at a time with libFuzzer's own mutator, or mix
  // whole parts of two inputs, and keep the separators intact. Now and then
  // the whole input is mutated as it is, separators included.
  static size_t Mutate(uint8_t* data, size_t size, size_t max_size, unsigned seed, size_t count);
  static size_t CrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                          uint8_t* out, size_t max_out_size, unsigned seed, size_t count);

 private:
  std::vector<std::span<const uint8_t>> parts_;
};

}  // namespace fuzz

// Makes a fuzz target's input one of `count` parts for libFuzzer's mutator.
#define FUZZ_PARTED_INPUT(count)                                                                \
  extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,        \
                                            unsigned seed) {                                    \
    return fuzz::PartedInput::Mutate(data, size, max_size, seed, (count));                      \
  }                                                                                             \
  extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1,               \
                                              const uint8_t* data2, size_t size2, uint8_t* out, \
                                              size_t max_out_size, unsigned seed) {             \
    return fuzz::PartedInput::CrossOver(data1, size1, data2, size2, out, max_out_size, seed,    \
                                        (count));                                               \
  }
