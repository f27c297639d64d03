/*
 * Provides one registry text and the values a correct reader must find in it, so that parser tests
 * and back end tests check against the same data. SampleValues has to be kept in step with
 * kSampleUserReg by hand: a value added to the text is checked for its contents only once it has
 * an entry there too. Utf16Data builds the expected bytes of the text values.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryBackend.h"

namespace regtest {

// A user.reg as Wine writes it, plus what people and other tools leave in one:
// comments, a class line, raw UTF-8, escapes of every kind, every value type,
// hex data continued over lines and a key name with escaped brackets.
inline constexpr std::string_view kSampleUserReg = R"REG(WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Control Panel\\Desktop] 1700000000
#time=1da1a2b3c4d5e6f
"DragFullWindows"="0"
"UserPreferencesMask"=hex:10,00,02,80,10,00,00,00
"WheelScrollLines"="3"

[Software\\Tandrel-Software\\Alt\[1\]] 1700000100
#time=1da1a2b3c4d5e70
#class="Etiketten"
@="Standard"

; hand-written note
[Software\\Wine\\Fonts\\Replacements] 1700000200
#time=1da1a2b3c4d5e71
"MS Shell Dlg"="Tahoma"
"Pfad"="C:\\Programme\\Tandrel\\Daten"
"Zitat"="Er sagte \"Hallo\"\nund ging.\t"
"Umlaute"="Gr\xf6\x00dfe \xe4\x20ac"
"Roh"="Größe"
"W\xfcste"="Sand"
"Erweitert"=str(2):"%USERPROFILE%\\Etiketten"
"Mehrfach"=str(7):"eins\0zwei\0"
"Oktal"="a\0017b"
"Zahl"=dword:0000000a
"Leer"=hex(4):
"Lang"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\
  17,18,19,1a
"Text2"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00
"Qword"=hex(b):01,00,00,00,00,00,00,00
)REG";

// Data as Windows stores a string: UTF-16LE with its terminating NUL.
inline std::vector<uint8_t> Utf16Data(std::u16string_view text) {
  // The low byte goes first, so U+20AC becomes AC 20. The two zero bytes at the end are added
  // whatever the text holds: the 10 units of "eins\0zwei\0" give 22 bytes and end in the double
  // NUL that closes a multi-string.
  std::vector<uint8_t> data;
  for (char16_t unit : text) {
    data.push_back(static_cast<uint8_t>(unit & 0xFF));
    data.push_back(static_cast<uint8_t>(unit >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

// One expected value: where to look it up and the type and raw bytes it must have. An empty name
// asks for the key's default value, written as @ in the file.
struct SampleValue {
  const char* key;
  const char* name;
  uint32_t type;
  std::vector<uint8_t> data;
};

// What kSampleUserReg holds, looked up with names in other cases than written.
inline std::vector<SampleValue> SampleValues() {
  using namespace reg;
  // Some rows pin down how far an escape reaches. "\x00dfe" is U+00DF followed by "e", because
  // four hex digits are the most it takes, and "\0017b" is U+0001 followed by "7b", because an
  // octal escape ends after three digits. Plain hex: is binary, while a number in brackets sets
  // the type, so hex(4): with nothing behind it is a DWORD without data. The C++ literal for
  // "Oktal" is split because its own \x escape would swallow "7b".
  return {
      {"control panel\\DESKTOP", "dragfullwindows", kRegSz, Utf16Data(u"0")},
      {"Control Panel\\Desktop",
       "UserPreferencesMask",
       kRegBinary,
       {0x10, 0x00, 0x02, 0x80, 0x10, 0x00, 0x00, 0x00}},
      {"SOFTWARE\\tandrel-software\\alt[1]", "", kRegSz, Utf16Data(u"Standard")},
      {"Software\\Wine\\Fonts\\Replacements", "ms shell dlg", kRegSz, Utf16Data(u"Tahoma")},
      {"Software\\Wine\\Fonts\\Replacements", "Pfad", kRegSz,
       Utf16Data(u"C:\\Programme\\Tandrel\\Daten")},
      {"Software\\Wine\\Fonts\\Replacements", "Zitat", kRegSz,
       Utf16Data(u"Er sagte \"Hallo\"\nund ging.\t")},
      {"Software\\Wine\\Fonts\\Replacements", "Umlaute", kRegSz,
       Utf16Data(u"Gr\u00f6\u00dfe \u00e4\u20ac")},
      {"Software\\Wine\\Fonts\\Replacements", "Roh", kRegSz, Utf16Data(u"Gr\u00f6\u00dfe")},
      {"Software\\Wine\\Fonts\\Replacements", "W\u00dcSTE", kRegSz, Utf16Data(u"Sand")},
      {"Software\\Wine\\Fonts\\Replacements", "Erweitert", kRegExpandSz,
       Utf16Data(u"%USERPROFILE%\\Etiketten")},
      {"Software\\Wine\\Fonts\\Replacements", "Mehrfach", kRegMultiSz,
       Utf16Data(std::u16string_view(u"eins\0zwei\0", 10))},
      {"Software\\Wine\\Fonts\\Replacements", "Oktal", kRegSz,
       Utf16Data(u"a\x01"
                 u"7b")},
      {"Software\\Wine\\Fonts\\Replacements", "Zahl", kRegDword, {0x0a, 0, 0, 0}},
      {"Software\\Wine\\Fonts\\Replacements", "Leer", kRegDword, {}},
      {"Software\\Wine\\Fonts\\Replacements",
       "Lang",
       kRegBinary,
       {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d,
        0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a}},
      {"Software\\Wine\\Fonts\\Replacements",
       "Text2",
       kRegExpandSz,
       {0x25, 0, 0x54, 0, 0x45, 0, 0x4d, 0, 0x50, 0, 0x25, 0, 0, 0}},
      {"Software\\Wine\\Fonts\\Replacements", "Qword", 0xb, {1, 0, 0, 0, 0, 0, 0, 0}},
  };
}

}  // namespace regtest
