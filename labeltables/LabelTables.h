#pragma once

#include "platform/db/TTable.h"

// The two label-type tables: the 6.0 source in the working directory and the
// 6.5 target, whose name the show handler puts behind the profile directory.
inline constexpr const char* kSourceTableName = "userlabels.db";
inline constexpr const char* kTargetTableName = "userlabels2.db";
inline constexpr const char* kLabelTypeIndexName = "Table1Index1";

// The label-type record as the 6.0 table stores it. Only "Name" is ever
// interpreted; the rest is copied as it is.
inline const TFieldDef kLabelTypeFields[] = {
    {"Name", ftString, 30, true},     {"SpaltenAnz", ftSmallint, 0, false},
    {"ZeilenAnz", ftSmallint, 0, false}, {"RandL", ftInteger, 0, false},
    {"RandO", ftInteger, 0, false},   {"Breite", ftInteger, 0, false},
    {"Hoehe", ftInteger, 0, false},   {"Ax", ftInteger, 0, false},
    {"Ay", ftInteger, 0, false},      {"Quer", ftBoolean, 0, false},
    {"MaxFAnz", ftSmallint, 0, false}, {"Drucktyp", ftSmallint, 0, false},
};

// Gives `Table1` its design-time settings: the source table's name and the
// stored definition of the label-type record with its primary index.
void SetUpSourceTable(TTable& table1);
// Gives `Table2` its design-time name; it carries no stored definition.
void SetUpTargetTable(TTable& table2);
