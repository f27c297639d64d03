/*
 * Relays a data set's events to the registered controls' links and keeps the attachment between
 * the two sides consistent. A change of data set detaches the old one, attaches the new one, and
 * only then announces a layout change.
 */
#include "platform/db/TDataSource.h"

#include <algorithm>

#include "platform/db/TDataSet.h"

TDataSource::~TDataSource() {
  if (data_set_ != nullptr) data_set_->DetachDataSource(this);
  // A control may outlive its data source (a form's members go before its
  // child widgets); it must drop the pointer now.
  std::vector<TDataLink*> links = links_;
  links_.clear();
  for (TDataLink* link : links) link->DataSourceDestroyed();
}

void TDataSource::SetDataSet(TDataSet* data_set) {
  if (data_set_ == data_set) return;
  if (data_set_ != nullptr) data_set_->DetachDataSource(this);
  data_set_ = data_set;
  if (data_set_ != nullptr) data_set_->AttachDataSource(this);
  Notify(TDataEvent::deLayoutChange, 0);
}

void TDataSource::Edit() {
  if (AutoEdit && data_set_ != nullptr && data_set_->State() == dsBrowse) data_set_->Edit();
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) { std::erase(links_, link); }

void TDataSource::Notify(TDataEvent event, intptr_t info) {
  // Iterates over a copy, because a link may add or remove links while it handles the event, which
  // would invalidate iterators into links_.
  std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->DataEvent(event, info);
}
