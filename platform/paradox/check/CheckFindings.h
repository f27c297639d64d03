#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/paradox/format/Finding.h"

namespace px {

// Collects the findings of one check. A damaged table can repeat one fault
// thousands of times (every record out of order under a foreign sort order),
// so each kind keeps its first few findings and counts the rest, and the whole
// list stops at the caller's cap.
class CheckFindings {
 public:
  static constexpr size_t kPerKind = 20;

  explicit CheckFindings(size_t max_findings) : max_(max_findings) {}

  void Add(FindingKind kind, const std::string& file, std::string message);
  size_t Count(FindingKind kind) const { return counts_[static_cast<size_t>(kind)]; }

  // The findings, with one closing line per kind that was cut short and one
  // for the cap.
  std::vector<Finding> Finish();

 private:
  static constexpr size_t kKinds = static_cast<size_t>(FindingKind::kTooManyFindings) + 1;

  size_t max_;
  size_t dropped_ = 0;
  std::string dropped_file_;
  std::array<size_t, kKinds> counts_{};
  std::array<std::string, kKinds> last_file_;
  std::vector<Finding> findings_;
};

}  // namespace px
