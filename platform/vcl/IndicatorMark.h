#pragma once

// What the indicator column shows in front of a row.
enum class IndicatorMark {
  kNone,
  kBrowse,  // right-pointing triangle: the current record, browsed
  kEdit,    // I-beam: the current record is being edited
  kInsert,  // asterisk: the current record is a new one, not yet written
};
