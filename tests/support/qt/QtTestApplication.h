#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace testsupport {

// One QApplication for a whole test program, made before the first test and
// destroyed after the last. Left to the end of the process instead, it would
// either leak (fontconfig's state then shows up in the leak checker) or be
// destroyed after Qt's own statics.
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qApp == nullptr) application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[6] = "tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

// Registers the environment once per program. Test files that need widgets
// call it from a static initialiser, so it is in place before main() runs.
inline bool RegisterQtApplication() {
  static const bool registered =
      (::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment), true);
  return registered;
}

}  // namespace testsupport
