#include "platform/db/Exceptions.h"
#include "platform/messagebox/MessageBoxService.h"
#include "workflow/Handlers.h"
#include "workflow/WorkflowTexts.h"

bool FormCloseQuery(FormComponents& form) {
  for (TTable* table : {&form.Table1, &form.Table2}) {
    if (!table->Active()) continue;
    try {
      table->CheckBrowseMode();
    } catch (const EAbort&) {
      return false;
    } catch (...) {
      // A record the table cannot take (the label application holds the
      // table, a read-only folder) would otherwise keep the window from
      // ever closing; the user decides, and "Nein" is the safe default.
      form.ShowException(std::current_exception());
      if (form.MessageBox(texts::kCloseAnyway, texts::kCloseAnywayCaption,
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return false;
      }
      table->Cancel();
    }
  }
  return true;
}
