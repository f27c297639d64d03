#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/TTable.h"
#include "tests/support/LabelTableFixture.h"
#include "tests/support/TestPaths.h"
#include "workflow/FormComponents.h"

namespace testsupport {

inline constexpr const char* kApplicationTitle = "Etikettenformat-Import Pelora 6.5";

// A program folder, a profile folder and a Wine prefix in a temporary
// directory, the two tables of the window, and recorders for what the
// handlers show. The working directory is the program folder while it lives.
class ImporterSandbox {
 public:
  struct Box {
    std::string text;
    std::string caption;
    int flags;
  };

  ImporterSandbox();
  ~ImporterSandbox();

  std::filesystem::path program_dir() const { return dir_ / "program"; }
  std::filesystem::path profile_dir() const { return dir_ / "profile"; }
  std::filesystem::path wine_prefix() const { return dir_ / "wineprefix"; }
  std::string source_path() const { return (program_dir() / "userlabels.db").string(); }
  std::string target_path() const { return (profile_dir() / "userlabels2.db").string(); }

  void CreateSource(std::vector<LabelType> labels);
  void CreateTarget(std::vector<LabelType> labels);
  // A user.reg with the PELORA key and, when given, its "ProfileDir" value.
  void WriteRegistry(std::optional<std::string> profile_dir);
  std::string profile_value() const { return profile_dir().string() + "/"; }

  TTable Table1{"Table1"};
  TTable Table2{"Table2"};
  std::vector<Box> boxes;
  std::vector<int> answers;  // given to the boxes in turn; IDOK after them
  std::string caption = "Noch keine Ziel-DB geöffnet";
  std::string hint;
  bool button_enabled = false;
  FormComponents form;

 private:
  TempDir temp_;
  std::filesystem::path dir_;
  std::filesystem::path previous_cwd_;
  std::string previous_prefix_;
  bool had_prefix_ = false;
};

}  // namespace testsupport
