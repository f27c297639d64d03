// The Win32 back end against the system's registry (under Wine in CI): each
// test works below a key of its own in HKEY_CURRENT_USER and removes it.
// <windows.h> owns the name HKEY_CURRENT_USER here, so TRegistry is given
// our own constant for it.

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/registry/DirectoryExists.h"
#include "platform/registry/TRegistry.h"
#include "platform/registry/win32/Win32RegistryBackend.h"
#include "tests/support/TestPaths.h"

namespace {

// Converts in two passes: the first call has no buffer and returns the number of UTF-16 units, the
// second fills a string of that size. The length is passed explicitly, so no terminating NUL is
// counted: "Müller" is 7 UTF-8 bytes and gives 6 units.
std::wstring Wide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test runs of the same user apart, since they share one hive.
    base_ = "Software\\ImporterTest-" + std::to_string(std::random_device()());
  }
  // Removes the key with everything below it. The result is ignored, so a test that stopped before
  // it created the key ends without a second failure.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Wide(base_).c_str()); }

  // A key of the test's own with the given values (name, type, raw data).
  HKEY CreateKey(const std::string& path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The caller owns the handle and closes it with RegCloseKey.
    return key;
  }
  static void SetText(HKEY key, const char* name, DWORD type, const std::wstring& text,
                      bool with_nul = true) {
    // The registry counts bytes, not characters, and stores what it is told: "ohne" takes 10 bytes
    // with its NUL and 8 without. That is how a test gets text with no terminator into the
    // registry.
    const DWORD bytes = static_cast<DWORD>((text.size() + (with_nul ? 1 : 0)) * sizeof(wchar_t));
    ASSERT_EQ(RegSetValueExW(key, Wide(name).c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(text.c_str()), bytes),
              ERROR_SUCCESS);
  }

  std::string base_;
};

TEST_F(Win32RegistryTest, OpenKeyCreatesAMissingKeyWithItsParentsAndFindsItAgain) {
  const std::string path = base_ + "\\Tandrel-Software\\PELORA";
  {
    TRegistry registry(reg::RootKey::kCurrentUser);
    // Without create a missing key is an error that LastError explains. The same object must then
    // be able to create the key, so the failed attempt may not leave it unusable.
    EXPECT_FALSE(registry.OpenKey(path, false));
    EXPECT_FALSE(registry.LastError().empty());
    ASSERT_TRUE(registry.OpenKey(path, true)) << registry.LastError();
    EXPECT_EQ(registry.ReadString("ProfileDir"), "");  // a new key is empty
  }
  // From here the system's own functions look at the key, so a mistake that TRegistry made both in
  // writing and in reading would show.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  // Starts at a wrong count, so the 0 expected below has to come from the call.
  DWORD values = 99;
  EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 0u);
  RegCloseKey(key);

  TRegistry again(reg::RootKey::kCurrentUser);
  // A leading backslash names the same key below the root.
  EXPECT_TRUE(again.OpenKey("\\" + path, false)) << again.LastError();
}

TEST_F(Win32RegistryTest, ReadStringTakesTextTypesAsStoredAndRefusesOthers) {
  HKEY key = CreateKey(base_);
  SetText(key, "Umlaute", REG_SZ, L"C:\\Etiketten\\M\u00fcller \u20ac\\");
  SetText(key, "Erweiterbar", REG_EXPAND_SZ, L"%USERPROFILE%\\Etiketten");
  SetText(key, "OhneNull", REG_SZ, L"ohne", false);
  // The explicit length of 11 keeps the NUL inside the text (4 + 1 + 6 units). All of it is
  // stored, but ReadString ends at the first NUL and returns "vorn".
  SetText(key, "MitNull", REG_SZ, std::wstring(L"vorn\0hinten", 11));
  SetText(key, "Leer", REG_SZ, L"", false);
  const DWORD number = 10;
  ASSERT_EQ(RegSetValueExW(key, L"Zahl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number),
            ERROR_SUCCESS);
  RegCloseKey(key);

  TRegistry registry(reg::RootKey::kCurrentUser);
  ASSERT_TRUE(registry.OpenKey(base_, false)) << registry.LastError();
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"Umlaute", "C:\\Etiketten\\M\xc3\xbcller \xe2\x82\xac\\"},  // UTF-8, not the code page
      {"Erweiterbar", "%USERPROFILE%\\Etiketten"},                  // never expanded
      {"OhneNull", "ohne"},
      {"MitNull", "vorn"},
      {"Leer", ""},
      {"Fehlt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(registry.ReadString(c.name), c.text) << c.name;
  // A missing value reads as empty text, but a value of another type throws, so a caller can't
  // mistake a number for a text that was not set.
  try {
    registry.ReadString("Zahl");
    ADD_FAILURE() << "a DWORD read as text";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Ungültiger Datentyp für 'Zahl'");
  }
}

TEST_F(Win32RegistryTest, QueryValueReportsTheUtf8SizeAndABufferTooSmall) {
  HKEY key = CreateKey(base_);
  SetText(key, "Pfad", REG_SZ, L"\u00c4\u00d6\u00dc");  // 3 UTF-16 units, 6 UTF-8 bytes
  RegCloseKey(key);
  reg::Win32RegistryBackend backend;
  reg::KeyHandle handle = 0;
  ASSERT_TRUE(backend.OpenKey(reg::RootKey::kCurrentUser, base_, false, &handle).ok());
  uint32_t type = 0;
  uint32_t size = 0;
  ASSERT_TRUE(backend.QueryValue(handle, "Pfad", &type, nullptr, &size).ok());
  EXPECT_EQ(type, reg::kRegSz);
  EXPECT_EQ(size, 7u);  // with the terminating NUL
  // Four bytes hold two of the three letters. The back end has to refuse instead of cutting the
  // text, and puts the size it needs into size, so the caller can try again with 7.
  uint8_t small[4];
  size = sizeof small;
  EXPECT_EQ(backend.QueryValue(handle, "Pfad", &type, small, &size).code(),
            px::StatusCode::kInvalidValue);
  EXPECT_EQ(size, 7u);
  // Filled with 'x', so the last byte is NUL only if the back end wrote the terminator itself.
  std::string data(7, 'x');
  size = 7;
  ASSERT_TRUE(
      backend.QueryValue(handle, "Pfad", &type, reinterpret_cast<uint8_t*>(data.data()), &size)
          .ok());
  EXPECT_EQ(data, std::string("\xc3\x84\xc3\x96\xc3\x9c", 6) + '\0');
  backend.CloseKey(handle);
}

// A key the user may read but not change cannot be opened with full access.
// Wine keeps the key's security descriptor; whether it checks it against the
// access asked for is Wine's affair, so the test says so when it does not.
TEST_F(Win32RegistryTest, AKeyThatMayOnlyBeReadCannotBeOpened) {
  PSECURITY_DESCRIPTOR read_only = nullptr;
  // The P keeps the parent key's entries from being inherited, which could grant more. What
  // remains is one entry that lets everyone read.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &read_only, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), read_only, FALSE};
  HKEY key = nullptr;
  const std::string path = base_ + "\\NurLesen";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, nullptr, 0, KEY_READ,
                            &attributes, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  LocalFree(read_only);

  TRegistry registry(reg::RootKey::kCurrentUser);
  const bool opened = registry.OpenKey(path, true);
  // Give the key back to its owner so that TearDown can remove it.
  HKEY owner_key = nullptr;
  // An owner may change a key's access list even where the list itself grants just reading, so
  // opening with WRITE_DAC alone works here when full access does not.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, WRITE_DAC, &owner_key) ==
      ERROR_SUCCESS) {
    PSECURITY_DESCRIPTOR open = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1,
                                                             &open, nullptr)) {
      RegSetKeySecurity(owner_key, DACL_SECURITY_INFORMATION, open);
      LocalFree(open);
    }
    RegCloseKey(owner_key);
  }
  // Skipping has to wait until the access list is open again, or TearDown could not remove the
  // key.
  if (opened) GTEST_SKIP() << "this registry does not enforce the key's access rights";
  EXPECT_FALSE(registry.HasCurrentKey());
  EXPECT_NE(registry.LastError().find("Kein Zugriff"), std::string::npos) << registry.LastError();
}

TEST(Win32DirectoryExistsTest, FindsAFolderWithAnUmlautInItsName) {
  testsupport::TempDir temp;
  // The name is built from UTF-8, so the folder gets its umlaut whatever the code page.
  // DirectoryExists must then read its narrow argument as UTF-8 too.
  const std::filesystem::path folder = temp.path() / std::filesystem::path(u8"M\u00fcller");
  std::filesystem::create_directory(folder);
  const std::u8string utf8 = folder.u8string();
  EXPECT_TRUE(DirectoryExists(std::string(utf8.begin(), utf8.end())));
  EXPECT_FALSE(DirectoryExists(std::string(utf8.begin(), utf8.end()) + "x"));
}

}  // namespace
