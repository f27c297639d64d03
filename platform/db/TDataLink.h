#pragma once

#include <cstdint>

// What a data set tells the controls that show it.
enum class TDataEvent {
  deFieldChange,    // a field of the current record was written
  deRecordChange,   // the current record's values changed as a whole
  deDataSetChange,  // rows must be read again (info: 1 = centre the current row)
  deDataSetScroll,  // the current record moved (info: rows moved by)
  deLayoutChange,   // opened or closed: fields came or went
  deUpdateState,    // the state changed (browse, edit, insert, closed)
  deUpdateRecord,   // write any input still pending in the control into the record
};

// A control's connection to a data source.
class TDataLink {
 public:
  virtual ~TDataLink() = default;
  virtual void DataEvent(TDataEvent event, intptr_t info) = 0;
  // The data source is being destroyed; the link must not use it any more.
  virtual void DataSourceDestroyed() {}
};
