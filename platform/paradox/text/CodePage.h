#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace px {

namespace tables {
struct CodePageData;  // generated, see tools/gen_codepages.py
}

// A single-byte code page of a table: Alpha values, field names and memo text
// are stored in it, while the rest of the program works in UTF-8.
//
// Every byte decodes to exactly one character and no two bytes share one, so
// text read from a table and written back unchanged keeps every byte. A byte
// that a code page leaves undefined (0x81 in 1252, for instance) decodes to
// the C1 control character of the same value (U+0081), as Windows does; such a
// byte therefore survives an edit of the record. IsDefined() tells them apart.
//
// Instances are immutable singletons; pointers to them stay valid forever.
class CodePage {
 public:
  // 437, 737, 775, 850, 852, 855, 860, 861, 863, 865, 866, 869, 1250, 1251,
  // 1252, 1254; nullptr for any other number.
  static const CodePage* ForNumber(int number);
  // For a table whose code page we do not know (or that is not single-byte):
  // ASCII below 0x80 and bytes 0x80..0xFF as U+0080..U+00FF (Latin-1), so that
  // nothing is lost. number() is 0 and supported() is false.
  static const CodePage& Fallback();
  // ForNumber(number), or Fallback() when that is nullptr.
  static const CodePage& ForNumberOrFallback(int number);

  int number() const { return number_; }
  bool supported() const { return supported_; }

  // Converts stored bytes to UTF-8, one character per byte (NUL included:
  // stripping the padding of a field is the caller's business).
  std::string ToUtf8(std::string_view bytes) const;
  // The same into `out`, whose buffer is reused.
  void ToUtf8(std::string_view bytes, std::string* out) const;
  // Converts UTF-8 to stored bytes; nullopt when the text is not valid UTF-8
  // or holds a character this code page cannot store. Never substitutes.
  std::optional<std::string> FromUtf8(std::string_view utf8) const;
  // The same into `out`: the number of bytes the text takes, of which the
  // first out.size() are written; nullopt as above. A bulk load converts a
  // field of every record, into the record itself.
  std::optional<size_t> FromUtf8(std::string_view utf8, std::span<uint8_t> out) const;

  // Whether bytes below 0x80 decode to themselves, so that text of such
  // bytes is its own UTF-8.
  bool ascii_is_itself() const { return ascii_in_place_; }

  bool CanEncode(char32_t ch) const { return Encode(ch).has_value(); }
  std::optional<uint8_t> Encode(char32_t ch) const;
  char32_t Decode(uint8_t byte) const;
  // False for the bytes the code page leaves undefined (see above).
  bool IsDefined(uint8_t byte) const;

 private:
  friend struct CodePageRegistry;
  CodePage(const tables::CodePageData* data, bool supported);
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // The UTF-8 form of every byte, worked out once: reading a table converts
  // its text a field at a time, record after record.
  struct Utf8Form {
    char bytes[4];
    uint8_t length;
  };

  const tables::CodePageData* data_;
  int number_;
  bool supported_;
  bool ascii_in_place_ = true;  // bytes below 0x80 decode to themselves
  Utf8Form utf8_[256] = {};
};

}  // namespace px
