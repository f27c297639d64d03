#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/paradox/base/Status.h"

namespace px {

class Env;
class RecordCodec;
struct Record;

// What the write side needs of the table it belongs to, and no more. The
// table reads; the write side changes the TableStructure it was handed and
// tells the table when what the table read may no longer be true.
class WriterHost {
 public:
  // The .db as the table was named when it was opened: every message names it so.
  virtual const std::string& path() const = 0;
  // The UTF-8 name of field `field`, as the table shows it now.
  virtual const std::string& field_name(size_t field) const = 0;
  virtual const RecordCodec& codec() const = 0;
  // The record at `ordinal` (0-based, key order), read through the table's cache.
  virtual Status ReadRecord(uint64_t ordinal, Record* record) = 0;
  // Reads header, chain, free list and .PX again, under the write lock the
  // caller holds; a table another program has restructured is refused. On
  // failure the table shows no records until a later re-read succeeds.
  virtual Status ReReadStructure(Env& env) = 0;
  // Blocks read before may be older than what the header says now.
  virtual void DropCachedBlocks() = 0;

 protected:
  ~WriterHost() = default;
};

}  // namespace px
