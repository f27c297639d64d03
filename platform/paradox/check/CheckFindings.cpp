/*
 * Findings pass two limits on the way in, the one per kind first and then the cap on the whole
 * list. Finish turns what they held back into closing lines and moves the list out, so it comes
 * last.
 */
#include "platform/paradox/check/CheckFindings.h"

namespace px {

void CheckFindings::Add(FindingKind kind, const std::string& file, std::string message) {
  const size_t k = static_cast<size_t>(kind);
  // Counting precedes both limits, so Count gives the full total: after 25 findings of one kind,
  // the closing line says 5.
  ++counts_[k];
  last_file_[k] = file;
  if (counts_[k] > kPerKind) return;
  if (findings_.size() >= max_) {
    ++dropped_;
    dropped_file_ = file;
    return;
  }
  findings_.push_back({kind, file, std::move(message)});
}

std::vector<Finding> CheckFindings::Finish() {
  for (size_t k = 0; k < kKinds; ++k) {
    if (counts_[k] <= kPerKind) continue;
    const std::string more = std::to_string(counts_[k] - kPerKind);
    findings_.push_back({static_cast<FindingKind>(k), last_file_[k],
                         "Zu '" + last_file_[k] + "' sind " + more +
                             " weitere Befunde dieser Art nicht aufgeführt."});
  }
  if (dropped_ > 0) {
    findings_.push_back({FindingKind::kTooManyFindings, dropped_file_,
                         "Zu '" + dropped_file_ + "' sind " + std::to_string(dropped_) +
                             " weitere Befunde nicht aufgeführt (Obergrenze " +
                             std::to_string(max_) + ")."});
  }
  return std::move(findings_);
}

}  // namespace px
