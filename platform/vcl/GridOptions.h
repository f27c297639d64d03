#pragma once

// The options of a data-aware grid, as its form sets them.
enum TDBGridOption : unsigned {
  dgEditing = 1u << 0,              // cells can be edited; Ins, Ctrl+Del and appending work
  dgAlwaysShowEditor = 1u << 1,     // the cell editor stays open while the grid has the focus
  dgTitles = 1u << 2,               // the title row
  dgIndicator = 1u << 3,            // the indicator column
  dgColumnResize = 1u << 4,         // the column can be resized with the mouse
  dgColLines = 1u << 5,             // lines between the columns
  dgRowLines = 1u << 6,             // lines between the rows
  dgTabs = 1u << 7,                 // Tab and Shift+Tab move between records, never out
  dgRowSelect = 1u << 8,            // the whole row is selected; no cell editor
  dgAlwaysShowSelection = 1u << 9,  // the current cell stays highlighted without the focus
  dgConfirmDelete = 1u << 10,       // Ctrl+Del asks first
  dgCancelOnExit = 1u << 11,        // leaving the grid discards an unchanged new record
  dgMultiSelect = 1u << 12,         // accepted but without effect: one record at a time
};
using TDBGridOptions = unsigned;

inline constexpr TDBGridOptions kDefaultDBGridOptions = dgEditing | dgTitles | dgIndicator |
                                                        dgColumnResize | dgColLines | dgRowLines |
                                                        dgTabs | dgConfirmDelete | dgCancelOnExit;
