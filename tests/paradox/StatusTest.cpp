#include "platform/paradox/base/Status.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace px {
namespace {

TEST(StatusTest, AnOkHasNoMessageAndAFailureIsItsCodeEvenWithoutOne) {
  EXPECT_TRUE(Status::Ok().ok());
  EXPECT_EQ(Status::Ok().message(), "");
  const Status silent(StatusCode::kCorrupt, "");
  EXPECT_FALSE(silent.ok());
  EXPECT_EQ(silent.code(), StatusCode::kCorrupt);
  EXPECT_EQ(silent.message(), "");
}

// The message is held apart from the Status: a copy must own its own, and
// every way of handing a Status on must carry code and message together.
TEST(StatusTest, CopiesAndMovesCarryCodeAndMessage) {
  Status original(StatusCode::kLocked, "Die Datei 'a.db' wird gesperrt.");
  Status copy = original;
  original = Status::Ok();
  EXPECT_TRUE(original.ok());
  EXPECT_EQ(original.message(), "");
  EXPECT_EQ(copy.code(), StatusCode::kLocked);
  EXPECT_EQ(copy.message(), "Die Datei 'a.db' wird gesperrt.");

  Status assigned(StatusCode::kCorrupt, "älter");
  assigned = copy;
  EXPECT_EQ(assigned.code(), StatusCode::kLocked);
  EXPECT_EQ(assigned.message(), copy.message());
  const Status& same = assigned;
  assigned = same;
  EXPECT_EQ(assigned.message(), "Die Datei 'a.db' wird gesperrt.");

  Status moved = std::move(copy);
  EXPECT_EQ(moved.code(), StatusCode::kLocked);
  EXPECT_EQ(moved.message(), "Die Datei 'a.db' wird gesperrt.");
  Status error_over_ok;
  error_over_ok = std::move(moved);
  EXPECT_EQ(error_over_ok.code(), StatusCode::kLocked);
  EXPECT_EQ(error_over_ok.message(), "Die Datei 'a.db' wird gesperrt.");

  const StatusOr<int> failed(error_over_ok);
  EXPECT_EQ(failed.status().message(), "Die Datei 'a.db' wird gesperrt.");
}

}  // namespace
}  // namespace px
