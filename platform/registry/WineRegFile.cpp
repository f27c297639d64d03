/*
 * Reads Wine's registry text into sections of values and writes new key sections in the same
 * format. Lines flow from a RegLineReader through WineRegParser, which decodes names and data and
 * stores paths and names folded; lookups fold their arguments in the same way and compare whole
 * strings. Parse keeps the text and all keys, while Scan keeps just what is needed to answer for
 * one key. The line end style and last byte noted while reading decide how KeySection joins new
 * text to the old.
 */
#include "platform/registry/WineRegFile.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/registry/RegistryText.h"

namespace reg {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
// Wine gives the current user this fixed identifier in every prefix.
constexpr std::string_view kUserRootLine =
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Gives -1 for anything but a hex digit, so callers test the sign before they use the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOctalDigit(char c) {
  return c >= '0' && c <= '7';
}

bool OnlyBlanksFrom(std::string_view line, size_t pos) {
  for (; pos < line.size(); ++pos) {
    if (!IsBlank(line[pos])) return false;
  }
  return true;
}

// The low byte goes first whatever the machine's own byte order: 0x20AC becomes AC 20.
void AppendUtf16Le(std::u16string_view text, std::vector<uint8_t>* out) {
  for (char16_t unit : text) {
    out->push_back(static_cast<uint8_t>(unit & 0xFF));
    out->push_back(static_cast<uint8_t>(unit >> 8));
  }
}

std::u16string FoldPath(const std::string& utf8) {
  return FoldName(Utf8ToUtf16(utf8));
}

}  // namespace

// Parses one file in one Run. Lines are fetched through NextLine alone, which counts them, so
// Damaged names the right line even inside continued hex data. The reader, the file name and the
// folded key are held by reference or pointer and must outlive the parser.
class WineRegParser {
 public:
  // With `only_key` (folded), values are kept for that key alone and
  // sections only for it and the first key below it.
  WineRegParser(RegLineReader& lines, const std::string& file_name,
                const std::u16string* only_key)
      : lines_(lines), file_name_(file_name), only_key_(only_key) {}

  px::Status Run(WineRegFile* file) {
    std::string_view line;
    if (!NextLine(&line) || line != kHeader) {
      return px::Status(px::StatusCode::kCorrupt,
                        "Die Datei '" + file_name_ + "' ist keine Wine-Registrierungsdatei.");
    }
    // The header line settles the line end for sections added later; the ends of the other lines
    // are not looked at.
    if (lines_.last_line_had_cr()) file->newline_ = "\r\n";
    bool keep_values = false;
    bool kept_one_below = false;
    while (NextLine(&line)) {
      size_t pos = 0;
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      if (pos == line.size() || line[pos] == ';') continue;
      switch (line[pos]) {
        case '[': {
          WineRegFile::Section section;
          size_t after;
          if (!ParseString(line, pos + 1, ']', &section.folded_path, &after)) {
            return Damaged("Schlüsselname ohne schließende Klammer");
          }
          // The rest is the modification time; Wine keeps its own, so do we.
          section.folded_path = FoldName(section.folded_path);
          // Set for skipped sections too, so that their values do not count as values without a
          // key.
          have_section_ = true;
          keep_values = only_key_ == nullptr || section.folded_path == *only_key_;
          if (!keep_values && only_key_ != nullptr) {
            // One key below is enough for HasKey to find the wanted key when it has no section of
            // its own; more would only cost memory. The break leaves the switch, and reading goes
            // on with the next line.
            if (kept_one_below || !IsBelow(section.folded_path, *only_key_)) break;
            kept_one_below = true;
          }
          file->sections_.push_back(std::move(section));
          break;
        }
        case '#':
          // Options (#time, #class, #link, #arch) do not change what a value holds.
          break;
        case '@':
        case '"': {
          if (!have_section_) return Damaged("Wert ohne Schlüssel");
          WineRegFile::Value value;
          // Values of skipped keys are parsed as well: damage is found wherever it is, and
          // continuation lines of hex data are consumed instead of being taken for new entries.
          px::Status parsed = ParseValue(line, pos, keep_values ? &value : nullptr);
          if (!parsed.ok()) return parsed;
          // The last section is the right one, since keep_values is true only after the current
          // section was pushed.
          if (keep_values) file->sections_.back().values.push_back(std::move(value));
          break;
        }
        default:
          return Damaged("unverständliche Zeile");
      }
    }
    // NextLine returns false for the end and for a read error alike; without this check a file
    // read halfway would pass as complete.
    if (!lines_.status().ok()) return lines_.status();
    file->last_byte_ = lines_.last_byte();
    return px::Status::Ok();
  }

 private:
  // The backslash must follow directly, so that SOFTWARE\WINEX is not taken for a key below
  // SOFTWARE\WINE.
  static bool IsBelow(const std::u16string& path, const std::u16string& key) {
    return path.size() > key.size() && path.compare(0, key.size(), key) == 0 &&
           path[key.size()] == u'\\';
  }

  bool NextLine(std::string_view* line) {
    if (!lines_.Next(line)) return false;
    ++line_number_;
    return true;
  }

  px::Status Damaged(const std::string& what) const {
    return px::Status(px::StatusCode::kCorrupt,
                      "Die Registrierungsdatei '" + file_name_ + "' ist beschädigt (Zeile " +
                          std::to_string(line_number_) + ": " + what + ").");
  }

  // Reads Wine's escaped text from line[pos] up to the unescaped `end_char`;
  // *after is the position just behind it. False when the line ends first.
  // With `out` null the text is only checked, not decoded.
  static bool ParseString(std::string_view line, size_t pos, char end_char, std::u16string* out,
                          size_t* after) {
    // Stands in for a null out, so the escapes below can push units without a test; comparing the
    // addresses then tells whether runs need decoding.
    std::u16string ignored;
    if (out == nullptr) out = &ignored;
    const bool decode = out != &ignored;
    out->clear();
    while (pos < line.size() && line[pos] != end_char) {
      if (line[pos] != '\\') {
        // Plain bytes are taken in runs so that UTF-8 sequences decode whole.
        size_t run_end = pos;
        while (run_end < line.size() && line[run_end] != '\\' && line[run_end] != end_char) {
          ++run_end;
        }
        if (decode) out->append(Utf8OrLatin1ToUtf16(line.substr(pos, run_end - pos)));
        pos = run_end;
        continue;
      }
      // A backslash as the last byte leaves nothing to escape, and the end character is missing
      // too.
      if (++pos == line.size()) return false;
      const char c = line[pos];
      static constexpr std::string_view kLetters = "abefnrtv";
      static constexpr char16_t kControls[] = {u'\a', u'\b', u'\x1b', u'\f',
                                               u'\n', u'\r', u'\t',   u'\v'};
      if (const size_t letter = kLetters.find(c); letter != std::string_view::npos) {
        out->push_back(kControls[letter]);
        ++pos;
      } else if (c == 'x') {
        ++pos;
        // Without a hex digit behind it, the escape stands for the letter x itself.
        if (pos == line.size() || HexDigit(line[pos]) < 0) {
          out->push_back(u'x');
          continue;
        }
        char16_t unit = 0;
        // At most four digits belong to the escape, so \x20ac1 gives the unit 0x20AC and then a
        // plain 1.
        for (int digits = 0; digits < 4 && pos < line.size() && HexDigit(line[pos]) >= 0;
             ++digits) {
          unit = static_cast<char16_t>(unit * 16 + HexDigit(line[pos++]));
        }
        out->push_back(unit);
      } else if (IsOctalDigit(c)) {
        // Takes up to three octal digits: \101 gives 65, the letter A. The largest, \777, is 511
        // and fits the unit.
        char16_t unit = 0;
        for (int digits = 0; digits < 3 && pos < line.size() && IsOctalDigit(line[pos]); ++digits) {
          unit = static_cast<char16_t>(unit * 8 + (line[pos++] - '0'));
        }
        out->push_back(unit);
      } else if (static_cast<unsigned char>(c) < 0x80) {
        // Any other ASCII character stands for itself, which is how an escaped backslash, quote or
        // bracket gets into the text without ending it.
        out->push_back(static_cast<char16_t>(c));
        ++pos;
      }
      // An escaped non-ASCII byte is left for the next run to decode whole.
    }
    if (pos == line.size()) return false;
    *after = pos + 1;
    return true;
  }

  // With `value` null the line is only checked: a value of another key.
  px::Status ParseValue(std::string_view line, size_t pos, WineRegFile::Value* value) {
    const bool keep = value != nullptr;
    // Takes the results of a line that is only checked, so both cases run through the same parsing
    // code.
    WineRegFile::Value ignored;
    if (!keep) value = &ignored;
    std::u16string name;
    px::Status named = ParseValueName(line, &pos, keep ? &name : nullptr);
    if (!named.ok()) return named;
    // The default value '@' leaves the name empty, so it is found under the name "". The name is
    // folded before the data is parsed, because continued hex data makes the reader's view of this
    // line invalid.
    value->folded_name = FoldName(name);
    return ParseData(line, pos, keep, &value->value);
  }

  // The name of a value ('@' for the default one) and the '=' behind it;
  // *pos moves to the data.
  px::Status ParseValueName(std::string_view line, size_t* pos, std::u16string* name) {
    if (line[*pos] == '@') {
      // In the quoted case ParseString itself moves *pos behind the closing quote; here the single
      // '@' is stepped over by hand.
      ++*pos;
    } else if (!ParseString(line, *pos + 1, '"', name, pos)) {
      return Damaged("Wertname ohne schließendes Anführungszeichen");
    }
    if (*pos >= line.size() || line[*pos] != '=') return Damaged("'=' fehlt nach dem Wertnamen");
    ++*pos;
    return px::Status::Ok();
  }

  // The data from line[pos] on, in any of Wine's forms; with `keep` false it
  // is only checked.
  px::Status ParseData(std::string_view line, size_t pos, bool keep, WineRegValue* value) {
    const std::string_view data = line.substr(pos);
    struct StringForm {
      std::string_view prefix;
      uint32_t type;
    };
    // Each prefix includes the opening quote, so its length leads straight to the first character
    // of the text. No prefix begins another, so their order does not matter.
    static constexpr StringForm kStringForms[] = {{"\"", kRegSz},
                                                  {"str:\"", kRegSz},
                                                  {"str(2):\"", kRegExpandSz},
                                                  {"str(7):\"", kRegMultiSz}};
    for (const StringForm& form : kStringForms) {
      if (data.starts_with(form.prefix)) {
        return ParseStringData(line, pos + form.prefix.size(), form.type, keep, value);
      }
    }
    if (data.starts_with("dword:")) return ParseDword(line, pos + 6, value);
    if (data.starts_with("hex:")) {
      value->type = kRegBinary;
      return ParseHexBytes(line, pos + 4, keep ? &value->data : nullptr);
    }
    if (data.starts_with("hex(")) return ParseTypedHex(line, pos + 4, keep, value);
    return Damaged("unbekannte Datenart");
  }

  // A string stored as Windows stores it: UTF-16LE with its terminating NUL.
  px::Status ParseStringData(std::string_view line, size_t pos, uint32_t type, bool keep,
                             WineRegValue* value) {
    std::u16string text;
    size_t after;
    if (!ParseString(line, pos, '"', keep ? &text : nullptr, &after)) {
      return Damaged("Zeichenkette ohne schließendes Anführungszeichen");
    }
    // One NUL unit is added for each string type, so "ab" is stored as the six bytes 61 00 62 00
    // 00 00.
    text.push_back(u'\0');
    value->type = type;
    AppendUtf16Le(text, &value->data);
    return px::Status::Ok();
  }

  // One to eight hex digits, stored as four little-endian bytes.
  px::Status ParseDword(std::string_view line, size_t pos, WineRegValue* value) {
    size_t digits_end = pos;
    uint32_t number = 0;
    while (digits_end < line.size() && HexDigit(line[digits_end]) >= 0) {
      // More than eight digits make the number wrap, which does no harm because the digit count is
      // checked before it is used.
      number = number * 16 + HexDigit(line[digits_end++]);
    }
    const size_t digits = digits_end - pos;
    if (digits == 0 || digits > 8 || !OnlyBlanksFrom(line, digits_end)) {
      return Damaged("ungültiger DWORD-Wert");
    }
    value->type = kRegDword;
    // dword:00000010 is stored as 10 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
      value->data.push_back(static_cast<uint8_t>(number >> shift));
    }
    return px::Status::Ok();
  }

  // "hex(N):" with the type N in hex, then the bytes; line[pos] is behind "hex(".
  px::Status ParseTypedHex(std::string_view line, size_t pos, bool keep, WineRegValue* value) {
    uint32_t type = 0;
    size_t digits = 0;
    // Stopping at eight digits keeps the type within 32 bits; a ninth digit then fails the test
    // for the closing bracket.
    while (pos < line.size() && HexDigit(line[pos]) >= 0 && digits < 8) {
      type = type * 16 + HexDigit(line[pos++]);
      ++digits;
    }
    if (digits == 0 || line.substr(pos, 2) != "):") return Damaged("ungültiger Werttyp");
    // The number is kept even if ValueType has no name for it. The bytes are stored as written:
    // unlike the quoted forms, hex(2): gets no NUL added.
    value->type = type;
    return ParseHexBytes(line, pos + 2, keep ? &value->data : nullptr);
  }

  // Comma-separated bytes; a trailing backslash continues them on the next
  // line. With `out` null they are only checked.
  px::Status ParseHexBytes(std::string_view line, size_t pos, std::vector<uint8_t>* out) {
    // Each round takes one byte and the comma behind it, or moves to a continuation line. Only
    // this function's copy of the view is replaced then; Run does not use its own again before
    // fetching the next line.
    for (;;) {
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      // The end of the line ends the data, also behind a trailing comma; "hex:" alone is a valid
      // value of no bytes.
      if (pos == line.size()) return px::Status::Ok();
      if (line[pos] == '\\') {
        if (!OnlyBlanksFrom(line, pos + 1)) return Damaged("Zeichen nach dem Fortsetzungszeichen");
        // A file that stops after a continuation mark is damaged, as the value was announced to go
        // on.
        if (!NextLine(&line)) return Damaged("Fortsetzungszeile fehlt");
        pos = 0;
        continue;
      }
      const int high = HexDigit(line[pos]);
      if (high < 0) return Damaged("ungültige Hexadezimaldaten");
      int byte = high;
      ++pos;
      // A single digit counts as a whole byte: "a,0b" gives 0A 0B.
      if (pos < line.size() && HexDigit(line[pos]) >= 0) byte = byte * 16 + HexDigit(line[pos++]);
      if (out != nullptr) out->push_back(static_cast<uint8_t>(byte));
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      if (pos < line.size() && line[pos] == ',') {
        ++pos;
      } else if (pos < line.size() && line[pos] != '\\') {
        // Two bytes need a comma between them, so "0a 0b" is refused. A backslash may follow a
        // byte directly and is handled in the next round.
        return Damaged("ungültige Hexadezimaldaten");
      }
    }
  }

  RegLineReader& lines_;
  const std::string& file_name_;
  const std::u16string* only_key_;
  bool have_section_ = false;
  int line_number_ = 0;
};

// Works on a local object, so *out stays untouched when parsing fails. The text is moved in before
// the reader is made, because the reader refers to the stored copy.
px::Status WineRegFile::Parse(std::string text, const std::string& file_name, WineRegFile* out) {
  WineRegFile file;
  file.text_ = std::move(text);
  TextLineReader lines(file.text_);
  px::Status result = WineRegParser(lines, file_name, nullptr).Run(&file);
  if (!result.ok()) return result;
  *out = std::move(file);
  return px::Status::Ok();
}

// Keeps no text, only the sections the parser let through, so lookups on the result are meaningful
// for key_path alone. As in Parse, *out changes only on success.
px::Status WineRegFile::Scan(RegLineReader& lines, const std::string& file_name,
                             const std::string& key_path, WineRegFile* out) {
  WineRegFile file;
  const std::u16string only_key = FoldPath(key_path);
  px::Status result = WineRegParser(lines, file_name, &only_key).Run(&file);
  if (!result.ok()) return result;
  *out = std::move(file);
  return px::Status::Ok();
}

// The architecture line is passed without a line end and set off by a blank line; an empty one is
// left out together with that blank line.
std::string WineRegFile::NewFileText(const std::string& arch_line) {
  std::string text(kHeader);
  text += "\n";
  text += kUserRootLine;
  text += "\n";
  if (!arch_line.empty()) text += "\n" + arch_line + "\n";
  return text;
}

// Writes a path so that ParseString, reading up to the closing bracket, gives back the same units.
// The result is pure ASCII, so it does not depend on how bytes above 0x7F are read.
std::string WineRegFile::EncodeKeyPath(std::u16string_view path) {
  static constexpr char kEscapes[33] = ".......abtnvfr.............e....";
  std::string out;
  char buffer[16];
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    const bool next_exists = i + 1 < path.size();
    const char16_t next = next_exists ? path[i + 1] : 0;
    if (c > 127) {
      // A short escape followed by a hex digit would swallow that digit.
      const bool pad = next_exists && next < 128 && HexDigit(static_cast<char>(next)) >= 0;
      // Four digits are the most the parser takes, so padding ends the escape in time: 0xE9 before
      // an a becomes \x00e9a, where \xe9a would read as 0xE9A.
      std::snprintf(buffer, sizeof buffer, pad ? "\\x%04x" : "\\x%x", static_cast<unsigned>(c));
      out += buffer;
    } else if (c < 32) {
      // A dot marks a control code that has no letter escape and is written in octal.
      if (kEscapes[c] != '.') {
        out += '\\';
        out += kEscapes[c];
      } else {
        // Octal escapes end after three digits, so code 1 before a 2 is written \0012; without
        // padding, \12 would read back as code 10.
        const bool pad = next_exists && next < 128 && IsOctalDigit(static_cast<char>(next));
        std::snprintf(buffer, sizeof buffer, pad ? "\\%03o" : "\\%o", static_cast<unsigned>(c));
        out += buffer;
      }
    } else {
      // The separators of the path are doubled by this as well: A\B is written A\\B. A bare
      // closing bracket would end the name early.
      if (c == u'\\' || c == u'[' || c == u']') out += '\\';
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A key counts as present when it has a section or when a key below it has one, since parents need
// not be listed. The empty path is the root and is always there.
bool WineRegFile::HasKey(const std::string& path) const {
  const std::u16string folded = FoldPath(path);
  if (folded.empty()) return true;
  for (const Section& section : sections_) {
    const std::u16string& p = section.folded_path;
    if (p.size() >= folded.size() && p.compare(0, folded.size(), folded) == 0 &&
        (p.size() == folded.size() || p[folded.size()] == u'\\')) {
      return true;
    }
  }
  return false;
}

// Searches backwards, so the later of two equal sections or values wins; if the last section lacks
// the name, earlier ones for the same path are still tried. The result points into this object,
// and null means not found.
const WineRegValue* WineRegFile::FindValue(const std::string& path, const std::string& name) const {
  const std::u16string folded_path = FoldPath(path);
  const std::u16string folded_name = FoldPath(name);
  for (auto section = sections_.rbegin(); section != sections_.rend(); ++section) {
    if (section->folded_path != folded_path) continue;
    for (auto value = section->values.rbegin(); value != section->values.rend(); ++value) {
      if (value->folded_name == folded_name) return &value->value;
    }
  }
  return nullptr;
}

std::string WineRegFile::KeySection(const std::string& path,
                                    std::chrono::system_clock::time_point modified) const {
  using std::chrono::duration_cast;
  const auto since_1970 = modified.time_since_epoch();
  // A time before 1970 is raised to zero, as a negative count would turn into a huge number in the
  // unsigned sum below.
  const int64_t ticks_1970 = std::max<int64_t>(
      0,
      duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since_1970).count());
  // Windows counts file times in 100 ns ticks from 1601.
  const uint64_t file_time = static_cast<uint64_t>(ticks_1970) + 116444736000000000ull;
  char time_line[40];
  // The low half is padded to eight digits so that the halves join into one number: 0x1D0 and 0x5
  // give 1d000000005, not 1d05.
  std::snprintf(time_line, sizeof time_line, "#time=%x%08x", static_cast<unsigned>(file_time >> 32),
                static_cast<unsigned>(file_time));

  std::string section;
  // Finish the last line as the file's own line ends do; a file cut after
  // the carriage return of its last line ending needs only the line feed.
  if (last_byte_ == '\r') {
    section += '\n';
  } else if (last_byte_ != '\0' && last_byte_ != '\n') {
    // A last byte of '\0' stands for nothing read yet, where there is no line to finish.
    section += newline_;
  }
  // The leading line end leaves a blank line before the section. The number behind the bracket is
  // the time in whole seconds, ten million ticks each.
  section += newline_ + "[" + EncodeKeyPath(Utf8ToUtf16(path)) + "] " +
             std::to_string(ticks_1970 / 10000000) + newline_ + time_line + newline_;
  return section;
}

// Updates text, last byte and sections together, so HasKey finds the key at once and a further
// AddKey sees a finished last line. The new section has no values, and an existing one for the
// same path is not looked for.
void WineRegFile::AddKey(const std::string& path, std::chrono::system_clock::time_point modified) {
  text_ += KeySection(path, modified);
  last_byte_ = text_.back();
  sections_.push_back(Section{FoldPath(path), {}});
}

}  // namespace reg
