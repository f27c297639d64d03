#pragma once

#include "platform/db/TDataSet.h"
#include "workflow/FormComponents.h"

// The window's show handler: opens the source table, finds the profile
// directory, opens the target table in it and enables the import. Every
// failure on the way ends in its own message box; nothing escapes.
void FormShow(FormComponents& form);

// Copies the current source record into a new, pending target record unless
// the target already holds a label type of that name (compared without regard
// to case). Catches nothing: failures reach the default exception display.
void BitBtn1Click(FormComponents& form);

// The rename confirmations: before an edit of a source record, after an edit
// of a target record has begun. Anything but OK ends the edit silently.
void Table1BeforeEdit(FormComponents& form, TDataSet* data_set);
void Table2AfterEdit(FormComponents& form, TDataSet* data_set);

// Asked before the window closes: settles what is pending in either table
// as a row change would. A record that cannot be saved shows its error and
// then asks whether to close anyway; "Ja" discards the record, anything else
// keeps the window open with the record still pending. True: close.
bool FormCloseQuery(FormComponents& form);

// The target table's full name: the profile directory and the table name,
// with a path separator between them where the directory lacks one.
std::string JoinProfilePath(const std::string& directory, const std::string& table_name);
