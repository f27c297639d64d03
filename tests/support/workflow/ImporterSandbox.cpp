/*
 * Builds the surroundings the import handlers run in and takes them down again. The constructor
 * wires the form's callbacks to recorders, creates the folders, and redirects the working
 * directory, WINEPREFIX and the global ProfileDir; the destructor puts the first two back and
 * clears the third. These are process-wide, so two sandboxes must not overlap. Tests then fill in
 * tables and registry with the Create and Write methods.
 */
#include "tests/support/workflow/ImporterSandbox.h"

#include <cstdlib>
#include <fstream>

#include "labeltables/LabelTables.h"
#include "platform/db/Exceptions.h"
#include "platform/messagebox/MessageBoxService.h"
#include "workflow/ProfileDir.h"

namespace testsupport {

ImporterSandbox::ImporterSandbox()
    : form{Table1,
           Table2,
           [this](const std::string& text) { caption = text; },
           [this](const std::string& text) { hint = text; },
           [this](bool enabled) { button_enabled = enabled; },
           [this](const std::string& text, const std::string& box_caption, int flags) {
             boxes.push_back({text, box_caption, flags});
             if (answers.empty()) return IDOK;
             int answer = answers.front();
             answers.erase(answers.begin());
             return answer;
           },
           [this](std::exception_ptr error) {
             // As the default exception display shows it, under the title.
             try {
               // An EAbort leaves no box, another std::exception leaves an error box, and anything
               // else propagates to the caller.
               std::rethrow_exception(error);
             } catch (const EAbort&) {
             } catch (const std::exception& e) {
               boxes.push_back({e.what(), kApplicationTitle, MB_OK | MB_ICONERROR});
             }
           }},
      dir_(temp_.path()) {
  std::filesystem::create_directories(program_dir());
  std::filesystem::create_directories(profile_dir());
  std::filesystem::create_directories(wine_prefix());
  previous_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(program_dir());
  // had_prefix_ tells an unset variable from an empty one, so that the destructor can restore
  // either state.
  if (const char* prefix = std::getenv("WINEPREFIX")) {
    had_prefix_ = true;
    previous_prefix_ = prefix;
  }
  setenv("WINEPREFIX", wine_prefix().c_str(), 1);
  ProfileDir.clear();
  SetUpSourceTable(Table1);
  SetUpTargetTable(Table2);
}

ImporterSandbox::~ImporterSandbox() {
  // This body runs before temp_ is destroyed, so the tables are closed and the working directory
  // has moved out by the time the tree is deleted.
  Table1.Close();
  Table2.Close();
  std::filesystem::current_path(previous_cwd_);
  if (had_prefix_) {
    setenv("WINEPREFIX", previous_prefix_.c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
  ProfileDir.clear();
}

void ImporterSandbox::CreateSource(std::vector<LabelType> labels) {
  CreateLabelTable(source_path(), LabelTableSpec(), std::move(labels));
}

void ImporterSandbox::CreateTarget(std::vector<LabelType> labels) {
  CreateLabelTable(target_path(), TargetLabelTableSpec(), std::move(labels));
}

void ImporterSandbox::WriteRegistry(std::optional<std::string> profile_dir) {
  std::ofstream reg(wine_prefix() / "user.reg", std::ios::binary);
  reg << "WINE REGISTRY Version 2\n"
         ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
         "#arch=win64\n\n"
         "[Software\\\\Tandrel-Software\\\\PELORA] 1700000000\n"
         "#time=1da1a2b3c4d5e6f\n";
  if (profile_dir) {
    std::string escaped;
    // Backslashes and quotes get a backslash in front, as the registry file format needs: C:\a is
    // written as C:\\a.
    for (char c : *profile_dir) {
      if (c == '\\' || c == '"') escaped += '\\';
      escaped += c;
    }
    reg << "\"ProfileDir\"=\"" << escaped << "\"\n";
  }
}

}  // namespace testsupport
