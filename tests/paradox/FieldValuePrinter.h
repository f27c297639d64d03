/*
 * Writes a FieldValue as text that names its kind, so that a failed comparison of, say, an integer
 * 5 and a double 5 shows where they differ. For bytes only the size is printed. GoogleTest finds
 * the function by argument-dependent lookup, so it has to stay in the namespace of FieldValue.
 */
#pragma once

#include <ostream>

#include "platform/paradox/format/FieldValue.h"

namespace px {

// Lets GoogleTest show FieldValues in failure messages.
inline void PrintTo(const FieldValue& v, std::ostream* os) {
  using K = FieldValue::Kind;
  // Without a default label, a compiler that checks switches over enumerations can report a new
  // Kind; a kind without a case prints nothing.
  switch (v.kind()) {
    case K::kNull:
      *os << "null";
      return;
    case K::kText:
      *os << "text \"" << v.text() << '"';
      return;
    case K::kInteger:
      *os << "integer " << v.integer();
      return;
    case K::kDouble:
      *os << "double " << v.number();
      return;
    case K::kLogical:
      *os << "logical " << v.logical();
      return;
    case K::kDate:
      *os << "day " << v.date();
      return;
    case K::kTime:
      *os << "time " << v.time_ms() << " ms";
      return;
    case K::kTimestamp:
      *os << "timestamp " << v.timestamp_ms() << " ms";
      return;
    case K::kBcd:
      *os << "bcd " << v.bcd();
      return;
    case K::kBytes:
      *os << v.bytes().size() << " bytes";
      return;
  }
}

}  // namespace px
