/*
 * Fills in the tables' settings, replacing whole lists, so a repeated call doubles no field or
 * index.
 */
#include "labeltables/LabelTables.h"

void SetUpSourceTable(TTable& table1) {
  table1.SetTableName(kSourceTableName);
  table1.FieldDefs.assign(std::begin(kLabelTypeFields), std::end(kLabelTypeFields));
  table1.IndexDefs = {{kLabelTypeIndexName, "Name", ixPrimary | ixUnique}};
}

void SetUpTargetTable(TTable& table2) { table2.SetTableName(kTargetTableName); }
