/*
 * Turns a field list into field definitions: Nr:I!,Ort:A30=Bonn gives a required field Nr and a
 * text field Ort of size 30 with a default. ParseFieldList has SplitItems cut the text at its
 * commas, then ParseItem takes an item apart into name, type letter, size, '!' and default. The
 * items are views into the caller's text, which must live until the call ends. The first error
 * stops the work and leaves a German reason in *why.
 */
#include "tools/pxtool/FieldListParser.h"

#include <charconv>

#include "tools/pxtool/ValueParser.h"

namespace pxtool {
namespace {

struct TypeLetter {
  char letter;
  px::FieldType type;
  bool sized;  // the letter needs a size
};

// Letters are matched with their case, so 'a' is an unknown type.
constexpr TypeLetter kLetters[] = {
    {'A', px::FieldType::kAlpha, true},
    {'D', px::FieldType::kDate, false},
    {'S', px::FieldType::kShort, false},
    {'I', px::FieldType::kLong, false},
    {'$', px::FieldType::kCurrency, false},
    {'N', px::FieldType::kNumber, false},
    {'L', px::FieldType::kLogical, false},
    {'M', px::FieldType::kMemo, true},
    {'B', px::FieldType::kBlob, true},
    {'F', px::FieldType::kFormattedMemo, true},
    {'O', px::FieldType::kOle, true},
    {'G', px::FieldType::kGraphic, true},
    {'T', px::FieldType::kTime, false},
    {'@', px::FieldType::kTimestamp, false},
    {'+', px::FieldType::kAutoIncrement, false},
    {'#', px::FieldType::kBcd, true},
    {'Y', px::FieldType::kBytes, true},
};

// Removes spaces at the two ends only. One before the colon stays: "Nr :S" names the field "Nr ".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Splits at commas outside double quotes; *why for a quote left open.
bool SplitItems(std::string_view text, std::vector<std::string_view>* items, std::string* why) {
  bool quoted = false;
  size_t start = 0;
  // Runs one step past the last character to store the last item, so an empty text gives one empty
  // item, which ParseFieldList refuses. A doubled quote flips `quoted` twice and leaves it as it
  // was.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || (text[i] == ',' && !quoted)) {
      items->push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    } else if (text[i] == '"') {
      quoted = !quoted;
    }
  }
  if (quoted) *why = "ein Anführungszeichen wird nicht geschlossen";
  return !quoted;
}

// A default as written after '=': plain, or in double quotes with "" inside.
bool Unquote(std::string_view text, std::string* out) {
  // A plain default is taken as it stands, but a quote further inside makes it invalid.
  if (text.empty() || text.front() != '"') {
    out->assign(text);
    return text.find('"') == std::string_view::npos;
  }
  out->clear();
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '"') {
      out->push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '"') {
      out->push_back('"');
      ++i;
    } else {
      // A quote that is not doubled closes the default and must be its last character: "a""b"
      // gives a"b, while "a"b fails.
      return i + 1 == text.size();
    }
  }
  return false;
}

bool ParseItem(std::string_view item, px::FieldDefinition* field, std::string* why) {
  // The first colon ends the name, so a default may hold colons of its own, as in Um:T=12:30.
  const size_t colon = item.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    *why = "'" + std::string(item) + "' hat nicht die Form NAME:TYP";
    return false;
  }
  field->name.assign(item.substr(0, colon));
  std::string_view rest = item.substr(colon + 1);
  const std::string where = "Feld '" + field->name + "': ";
  // The default is cut off before '!' is looked for: S!=5 is a required field, while a '!' after
  // the '=' belongs to the default.
  const size_t equals = rest.find('=');
  std::string_view type = rest.substr(0, equals);
  std::string_view value = equals == std::string_view::npos ? "" : rest.substr(equals + 1);
  if (!type.empty() && type.back() == '!') {
    field->required = true;
    type.remove_suffix(1);
  }
  const TypeLetter* letter = nullptr;
  for (const TypeLetter& l : kLetters) {
    if (!type.empty() && type.front() == l.letter) letter = &l;
  }
  if (letter == nullptr) {
    *why = where + "unbekannter Typ '" + std::string(type) + "'";
    return false;
  }
  field->type = letter->type;
  const std::string_view digits = type.substr(1);
  if (letter->sized && digits.empty()) {
    *why = where + "dem Typ " + std::string(1, letter->letter) + " fehlt die Größe";
    return false;
  }
  // A size after a type of one size (S2, as info prints it) must be that
  // size; the engine checks it.
  if (!digits.empty()) {
    // An unsigned target takes no minus sign, and the limit of 255 keeps the cast to uint8_t from
    // wrapping: 300 would become 44.
    unsigned size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc() || end != digits.data() + digits.size() || size > 255) {
      *why = where + "die Größe '" + std::string(digits) + "' ist keine Zahl bis 255";
      return false;
    }
    field->size = static_cast<uint8_t>(size);
  }
  if (equals != std::string_view::npos) {
    std::string text;
    if (!Unquote(value, &text)) {
      *why = where + "der Vorgabewert ist falsch in Anführungszeichen gesetzt";
      return false;
    }
    // Catches a bare '=' as well as an empty pair of quotes after it.
    if (text.empty()) {
      *why = where + "nach '=' fehlt der Vorgabewert";
      return false;
    }
    std::string reason;
    // Uses the same parser as the CSV values, so it needs the type set above.
    if (!ParseValue(field->type, text, &field->default_value, &reason)) {
      *why = where + reason;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseFieldList(std::string_view text, std::vector<px::FieldDefinition>* fields,
                    std::string* why) {
  std::vector<std::string_view> items;
  if (!SplitItems(text, &items, why)) return false;
  // Cleared only once the split has succeeded: an open quote leaves *fields as it was, while a bad
  // item leaves the fields before it in place.
  fields->clear();
  for (std::string_view item : items) {
    if (item.empty()) {
      *why = "die Feldliste enthält ein leeres Feld";
      return false;
    }
    px::FieldDefinition field;
    if (!ParseItem(item, &field, why)) return false;
    fields->push_back(std::move(field));
  }
  return true;
}

}  // namespace pxtool
