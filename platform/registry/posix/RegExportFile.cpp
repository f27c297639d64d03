#include "platform/registry/posix/RegExportFile.h"

#include <string_view>

#include "platform/registry/RegistryText.h"

namespace reg {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// The closing backslash is part of the match, so a section for the root key itself is refused.
constexpr std::string_view kRoot = "HKEY_CURRENT_USER\\";

px::Status Damaged(const std::string& file_name, const std::string& why) {
  return px::Status(px::StatusCode::kCorrupt, "Die von Wine ausgegebene Registrierungsdatei '" +
                                                  file_name + "' ist unverständlich: " + why + ".");
}

// The casts to uint8_t matter where char is signed: a low byte of 0xE4 would otherwise be extended
// with ones and spoil the high byte. An odd last byte would be dropped, but ReadRegExport refuses
// odd sizes beforehand.
std::u16string FromUtf16Le(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                     (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return units;
}

}  // namespace

px::Status ReadRegExport(const std::string& bytes, const std::string& file_name,
                         const std::string& key_path, WineRegFile* out) {
  if (bytes.size() < 2 || bytes[0] != '\xff' || bytes[1] != '\xfe' || bytes.size() % 2 != 0) {
    return Damaged(file_name, "kein UTF-16-Text");
  }
  const std::string text = Utf16ToUtf8(FromUtf16Le(std::string_view(bytes).substr(2)));
  // The same value lines as in user.reg; only the header and the section
  // names differ, so the text is turned into a user.reg and read as one.
  std::string registry = "WINE REGISTRY Version 2\n";
  TextLineReader lines(text);
  std::string_view line;
  if (!lines.Next(&line) || line != kHeader) return Damaged(file_name, "falscher Kopf");
  while (lines.Next(&line)) {
    if (line.starts_with("[")) {
      if (!line.ends_with("]") || !line.substr(1).starts_with(kRoot)) {
        return Damaged(file_name, "Abschnitt außerhalb von HKEY_CURRENT_USER");
      }
      const std::string_view path = line.substr(1 + kRoot.size(), line.size() - 2 - kRoot.size());
      registry += "[" + WineRegFile::EncodeKeyPath(Utf8ToUtf16(path)) + "]\n";
    } else {
      registry += std::string(line) + "\n";
    }
  }
  px::Status result = WineRegFile::Parse(std::move(registry), file_name, out);
  if (!result.ok()) return result;
  if (!out->HasKey(key_path)) return Damaged(file_name, "der Schlüssel fehlt");
  return px::Status::Ok();
}

std::string RegImportOfEmptyKey(const std::string& key_path) {
  // UTF-16 with its mark, as reg export writes it, so that any name survives.
  const std::u16string text =
      Utf8ToUtf16(std::string(kHeader) + "\r\n\r\n[" + std::string(kRoot) + key_path + "]\r\n");
  std::string bytes = "\xff\xfe";
  // Low byte first, to match the mark: "A" (0x0041) becomes the bytes 41 00.
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xff);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

}  // namespace reg
