#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One value as pxlib reports it. Text comes back as the stored bytes (pxlib is
// given no target encoding), so that a test can convert them independently.
struct PxlibValue {
  bool is_null = true;
  int type = 0;       // pxlib's field type code (the header's type byte)
  long integer = 0;   // Short, Long, Autoincrement, Date, Time, Logical
  double number = 0;  // Number, Currency, Timestamp
  std::string bytes;  // Alpha, Bytes, BCD text, BLOB leader contents
};

struct PxlibTable {
  int code_page = 0;                     // as pxlib read it from the header (0 when there is none)
  std::vector<std::string> field_names;  // stored bytes
  std::vector<int> field_types;
  std::vector<int> field_lengths;
  std::vector<std::vector<PxlibValue>> records;
  std::vector<std::string> messages;  // what pxlib complained about
};

// Reads every record of a .DB with pxlib, an independent reader used as a test
// oracle only. BLOB values are read only from the record's leader: the Debian
// build of pxlib crashes when it is given the .MB file. nullopt and *error
// when pxlib cannot open the table.
std::optional<PxlibTable> ReadWithPxlib(const std::string& path, std::string* error);

// Converts bytes from `charset` (an iconv name such as "CP850") to UTF-8;
// nullopt when iconv does not know the charset or the bytes.
std::optional<std::string> IconvToUtf8(const std::string& bytes, const std::string& charset);

}  // namespace testsupport
