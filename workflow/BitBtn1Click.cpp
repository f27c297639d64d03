#include "platform/messagebox/MessageBoxService.h"
#include "workflow/Handlers.h"
#include "workflow/WorkflowTexts.h"

void BitBtn1Click(FormComponents& form) {
  const std::string name = form.Table1.FieldByName("Name")->AsString();
  const Variant key(name);
  // The search posts (or discards) a record still pending from the last import.
  if (form.Table2.Locate("Name", key, loCaseInsensitive)) {
    form.MessageBox(texts::kDuplicate, texts::kDuplicateCaption, MB_OK | MB_ICONERROR);
    return;
  }
  form.Table2.Insert();
  // Fields correspond by name, not by position; the target converts each value.
  try {
    const int count = form.Table1.FieldCount();
    for (int i = 0; i < count; ++i) {
      const std::string field_name = form.Table1.Fields(i)->FieldName();
      const Variant value = form.Table1.Fields(i)->AsVariant();
      form.Table2.FieldByName(field_name)->SetAsVariant(value);
    }
  } catch (...) {
    // A label type copied only up to a failing field must never reach the
    // file, as the next search or the window's closing would post it: the
    // user reads the error as "nothing imported", and so it must be.
    form.Table2.Cancel();
    throw;
  }
  // The new record stays pending: the next search or row change posts it.
}
