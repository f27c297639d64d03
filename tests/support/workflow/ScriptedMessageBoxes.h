#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/messagebox/MessageBoxService.h"

namespace testsupport {

// Records every message box and answers from a script (IDOK once the script
// runs out), so tests see exactly which boxes came, in which order.
class ScriptedMessageBoxes : public MessageBoxService {
 public:
  struct Box {
    std::string text;
    std::string caption;
    int flags;
  };

  void Answer(int answer) { answers_.push_back(answer); }

  int Show(const std::string& text, const std::string& caption, int flags) override {
    shown_.push_back({text, caption, flags});
    if (answers_.empty()) return IDOK;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  const std::vector<Box>& shown() const { return shown_; }
  void Clear() { shown_.clear(); }

 private:
  std::deque<int> answers_;
  std::vector<Box> shown_;
};

}  // namespace testsupport
