#include "platform/registry/posix/ValueHandOut.h"

#include <cstring>

#include "platform/registry/RegistryText.h"

namespace reg {

px::Status HandOutValue(const WineRegValue& value, const std::string& name, uint32_t* type,
                        uint8_t* data, uint32_t* size) {
  std::string bytes;
  if (value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegMultiSz) {
    // The narrow API hands out text in the program's code page: UTF-8 here.
    std::u16string units(value.data.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<char16_t>(value.data[2 * i] | (value.data[2 * i + 1] << 8));
    }
    bytes = Utf16ToUtf8(units);
  } else {
    bytes.assign(value.data.begin(), value.data.end());
  }

  const uint32_t needed = static_cast<uint32_t>(bytes.size());
  if (type != nullptr) *type = value.type;
  if (data != nullptr) {
    if (*size < needed) {
      *size = needed;
      return px::Status(px::StatusCode::kInvalidValue,
                        "Der Puffer für den Wert '" + name + "' ist zu klein.");
    }
    std::memcpy(data, bytes.data(), bytes.size());
  }
  *size = needed;
  return px::Status::Ok();
}

}  // namespace reg
