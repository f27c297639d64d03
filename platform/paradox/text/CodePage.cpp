#include "platform/paradox/text/CodePage.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/paradox/text/TextTables.h"
#include "platform/paradox/text/Utf8.h"

namespace px {

// The CodePage objects over the generated tables, built on first use and never
// destroyed, so that text can still be converted while other statics go away.
struct CodePageRegistry {
  std::vector<const CodePage*> pages;
  const CodePage* fallback = nullptr;

  CodePageRegistry() {
    for (size_t i = 0; i < tables::kCodePageCount; ++i) {
      const tables::CodePageData& data = tables::kCodePages[i];
      const CodePage* page = new CodePage(&data, data.number != 0);
      if (data.number == 0) {
        fallback = page;
      } else {
        pages.push_back(page);
      }
    }
  }

  static const CodePageRegistry& Get() {
    static const CodePageRegistry* registry = new CodePageRegistry();
    return *registry;
  }
};

CodePage::CodePage(const tables::CodePageData* data, bool supported)
    : data_(data), number_(data->number), supported_(supported) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t ch = data_->decode[byte];
    if (byte < 0x80 && ch != static_cast<char32_t>(byte)) ascii_in_place_ = false;
    std::string utf8;
    AppendUtf8(ch, &utf8);
    Utf8Form& form = utf8_[byte];
    std::copy(utf8.begin(), utf8.end(), form.bytes);
    form.length = static_cast<uint8_t>(utf8.size());
  }
}

const CodePage* CodePage::ForNumber(int number) {
  const CodePageRegistry& registry = CodePageRegistry::Get();
  for (const CodePage* page : registry.pages) {
    if (page->number() == number) return page;
  }
  return nullptr;
}

const CodePage& CodePage::Fallback() {
  return *CodePageRegistry::Get().fallback;
}

const CodePage& CodePage::ForNumberOrFallback(int number) {
  const CodePage* page = ForNumber(number);
  return page != nullptr ? *page : Fallback();
}

char32_t CodePage::Decode(uint8_t byte) const {
  return data_->decode[byte];
}

bool CodePage::IsDefined(uint8_t byte) const {
  return (data_->undefined[byte >> 3] & (1u << (byte & 7))) == 0;
}

std::optional<uint8_t> CodePage::Encode(char32_t ch) const {
  // Every code page we carry keeps ASCII in place; the table decides anyway,
  // so a code page that did not would still encode correctly.
  if (ch < 0x80 && data_->decode[ch] == ch) return static_cast<uint8_t>(ch);
  const auto* begin = std::begin(data_->reverse);
  const auto* end = std::end(data_->reverse);
  const auto* it = std::lower_bound(
      begin, end, ch, [](const tables::CodePageData::Reverse& r, char32_t c) { return r.ch < c; });
  if (it == end || it->ch != ch) return std::nullopt;
  return it->byte;
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  std::string out;
  ToUtf8(bytes, &out);
  return out;
}

void CodePage::ToUtf8(std::string_view bytes, std::string* out) const {
  // Most stored text is ASCII, which is its own UTF-8.
  uint8_t high_bits = 0;
  for (char c : bytes) high_bits |= static_cast<uint8_t>(c);
  if (high_bits < 0x80 && ascii_in_place_) {
    out->assign(bytes);
    return;
  }
  size_t length = 0;
  for (char c : bytes) length += utf8_[static_cast<uint8_t>(c)].length;
  // Every form is copied whole, four bytes, and the end cut back after.
  out->resize(length + 3);
  char* next = out->data();
  for (char c : bytes) {
    const Utf8Form& form = utf8_[static_cast<uint8_t>(c)];
    std::memcpy(next, form.bytes, sizeof form.bytes);
    next += form.length;
  }
  out->resize(length);
}

std::optional<std::string> CodePage::FromUtf8(std::string_view utf8) const {
  // No character takes fewer bytes in UTF-8 than in a single-byte code page.
  std::string out(utf8.size(), '\0');
  const auto length =
      FromUtf8(utf8, {reinterpret_cast<uint8_t*>(out.data()), out.size()});
  if (!length) return std::nullopt;
  out.resize(*length);
  return out;
}

std::optional<size_t> CodePage::FromUtf8(std::string_view utf8, std::span<uint8_t> out) const {
  size_t length = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    uint8_t byte = static_cast<uint8_t>(utf8[pos]);
    if (byte < 0x80 && ascii_in_place_) {
      ++pos;
    } else {
      const std::optional<char32_t> ch = NextUtf8(utf8, &pos);
      if (!ch) return std::nullopt;
      const std::optional<uint8_t> encoded = Encode(*ch);
      if (!encoded) return std::nullopt;
      byte = *encoded;
    }
    if (length < out.size()) out[length] = byte;
    ++length;
  }
  return length;
}

}  // namespace px
