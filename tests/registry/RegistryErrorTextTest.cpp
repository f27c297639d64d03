// The Wine registry exists on POSIX systems only.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/registry/posix/WineRegistryBackend.h"
#include "tests/support/TestPaths.h"

namespace {

// An operating-system failure under the registry names its cause in German,
// as the engine's files do.
TEST(RegistryErrorTextTest, AFileThatCannotBeReadNamesTheCauseInGerman) {
  testsupport::TempDir prefix;
  const std::string user_reg = (prefix / "user.reg").string();
  ASSERT_EQ(::symlink(user_reg.c_str(), user_reg.c_str()), 0);
  reg::WineRegistryBackend backend(*px::Env::Default(), prefix.path().string());
  reg::KeyHandle key = 0;
  const px::Status result =
      backend.OpenKey(reg::RootKey::kCurrentUser, "Software\\Tandrel-Software\\PELORA", true, &key);
  EXPECT_EQ(result.code(), px::StatusCode::kIoError);
  EXPECT_EQ(result.message(), "Die Datei '" + user_reg +
                                  "' konnte nicht gelesen werden (Zu viele Ebenen symbolischer "
                                  "Verknüpfungen).");
}

}  // namespace

#endif
