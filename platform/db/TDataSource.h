#pragma once

#include <vector>

#include "platform/db/TDataLink.h"

class TDataSet;

// Links a data set to the controls that show it and lets a control start an
// edit of its own accord (AutoEdit).
class TDataSource {
 public:
  TDataSource() = default;
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(TDataSet* data_set);

  bool AutoEdit = true;

  // What a control calls at the first change of a cell: starts an edit when
  // the data set is browsing and AutoEdit allows it. Exceptions of the edit
  // (a refused confirmation, a lock) reach the caller.
  void Edit();

  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

  // Called by the data set.
  void Notify(TDataEvent event, intptr_t info);

 private:
  TDataSet* data_set_ = nullptr;
  std::vector<TDataLink*> links_;
};
