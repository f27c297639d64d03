/*
 * Puts a question before the user when a record in either table is edited, and stops the edit
 * unless the answer is OK.
 */
#include "platform/db/Exceptions.h"
#include "platform/messagebox/MessageBoxService.h"
#include "workflow/Handlers.h"
#include "workflow/WorkflowTexts.h"

namespace {

void Confirm(FormComponents& form, const char* question) {
  if (form.MessageBox(question, texts::kRenameCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
    // Raises the silent EAbort, which unwinds through the table's edit call.
    Abort();
  }
}

}  // namespace

void Table1BeforeEdit(FormComponents& form, TDataSet*) { Confirm(form, texts::kRenameSource); }

void Table2AfterEdit(FormComponents& form, TDataSet*) { Confirm(form, texts::kRenameTarget); }
