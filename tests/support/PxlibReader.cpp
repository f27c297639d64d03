/*
 * Reads a whole table through pxlib into plain vectors, which gives tests a reading that does not
 * depend on the px classes. Messages from the library arrive through a callback and are stored in
 * the same result as the fields and records. A separate helper converts text to UTF-8 with iconv.
 */
#include "tests/support/PxlibReader.h"

#include <iconv.h>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <cerrno>
#include <mutex>

namespace testsupport {
namespace {

void CollectError(pxdoc_t*, int, const char* message, void* data) {
  static_cast<PxlibTable*>(data)->messages.emplace_back(message ? message : "");
}

// The types whose value pxlib returns as a pointer and a length; the others use the number members
// of the union.
bool IsStringType(int type) {
  switch (type) {
    case pxfAlpha:
    case pxfBCD:
    case pxfBytes:
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<PxlibTable> ReadWithPxlib(const std::string& path, std::string* error) {
  // call_once runs PX_boot a single time per process, even when several threads read tables.
  static std::once_flag boot;
  std::call_once(boot, [] { PX_boot(); });

  PxlibTable table;
  pxdoc_t* doc = PX_new2(CollectError, nullptr, nullptr, nullptr);
  if (doc == nullptr) {
    *error = "PX_new2 failed";
    return std::nullopt;
  }
  // CollectError casts this pointer, so it is set before the open call, whose messages become part
  // of the error text.
  doc->errorhandler_user_data = &table;
  if (PX_open_file(doc, path.c_str()) < 0) {
    *error = "pxlib cannot open " + path;
    for (const auto& m : table.messages) *error += ": " + m;
    PX_delete(doc);
    return std::nullopt;
  }
  table.code_page = doc->px_head->px_doscodepage;
  const int field_count = PX_get_num_fields(doc);
  pxfield_t* fields = PX_get_fields(doc);
  for (int i = 0; i < field_count; ++i) {
    table.field_names.emplace_back(fields[i].px_fname ? fields[i].px_fname : "");
    table.field_types.push_back(static_cast<unsigned char>(fields[i].px_ftype));
    table.field_lengths.push_back(fields[i].px_flen);
  }
  const int record_count = PX_get_num_records(doc);
  for (int r = 0; r < record_count; ++r) {
    pxval_t** values = PX_retrieve_record(doc, r);
    std::vector<PxlibValue> row(field_count);
    if (values == nullptr) {
      table.messages.push_back("record " + std::to_string(r) + " not retrieved");
      // A row of default values stands in for the record, so later rows keep their record numbers
      // as index.
      table.records.push_back(std::move(row));
      continue;
    }
    for (int i = 0; i < field_count; ++i) {
      pxval_t* v = values[i];
      PxlibValue& out = row[i];
      out.type = v->type;
      out.is_null = v->isnull != 0;
      if (IsStringType(v->type)) {
        if (!out.is_null && v->value.str.val != nullptr) {
          // Copying by length keeps zero bytes inside binary values.
          out.bytes.assign(v->value.str.val, static_cast<size_t>(v->value.str.len));
        }
        // Buffer, value and array are separate allocations that the caller frees, innermost first.
        if (v->value.str.val != nullptr) doc->free(doc, v->value.str.val);
      } else if (v->type == pxfNumber || v->type == pxfCurrency || v->type == pxfTimestamp) {
        out.number = v->value.dval;
      } else {
        out.integer = v->value.lval;
      }
      doc->free(doc, v);
    }
    doc->free(doc, values);
    table.records.push_back(std::move(row));
  }
  PX_close(doc);
  PX_delete(doc);
  return table;
}

std::optional<std::string> IconvToUtf8(const std::string& bytes, const std::string& charset) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A UTF-8 character takes at most four bytes, so "abc" gets 3 * 4 + 4 = 16 bytes, cut to the
  // length used at the end.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in_ptr = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  // Bytes that are invalid in the charset give nullopt, not a partly converted text.
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace testsupport
