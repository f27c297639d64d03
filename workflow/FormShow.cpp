#include "labeltables/LabelTables.h"
#include "platform/messagebox/MessageBoxService.h"
#include "platform/registry/PathSeparator.h"
#include "workflow/Handlers.h"
#include "workflow/ProfileDir.h"
#include "workflow/WorkflowTexts.h"

std::string JoinProfilePath(const std::string& directory, const std::string& table_name) {
  // A directory without its trailing separator would run into the table's
  // name and miss a table that is there. The separator follows the form of
  // the directory as read, so that a Windows user sees a Windows path.
  if (EndsWithPathSeparator(directory)) return directory + table_name;
  return directory + PathSeparatorFor(directory) + table_name;
}

void FormShow(FormComponents& form) {
  // Two levels, each catching everything: which failure it was does not
  // matter to the user, only at which stage the road ended.
  try {
    form.Table1.Open();
    try {
      switch (CheckProfileDir()) {
        case psNotConfigured:
          form.MessageBox(texts::kNotConfigured, texts::kProblemCaption,
                          MB_OK | MB_ICONWARNING);
          break;
        case psRegistryError:
          form.MessageBox(texts::kRegistryError, texts::kErrorCaption, MB_OK | MB_ICONERROR);
          break;
        case psValid: {
          form.Table2.SetTableName(JoinProfilePath(ProfileDir, form.Table2.TableName()));
          form.SetLabelUDB2NameCaption(form.Table2.TableName());
          form.SetLabelUDB2NameHint(form.Table2.TableName());
          form.Table2.Open();
          form.SetBitBtn1Enabled(true);
          break;
        }
      }
    } catch (...) {
      form.MessageBox(texts::kTargetMissing, texts::kTargetMissingCaption, MB_OK | MB_ICONERROR);
    }
  } catch (...) {
    form.MessageBox(texts::kPurpose, texts::kPurposeCaption, MB_OK | MB_ICONINFORMATION);
    form.MessageBox(texts::kNoSource, texts::kNoSourceCaption, MB_OK | MB_ICONERROR);
  }
}
