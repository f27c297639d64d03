#pragma once

#include <string>

#include "platform/db/Variant.h"
#include "platform/paradox/format/FieldValue.h"

class TDataSet;

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftAutoInc,
  ftMemo,
  ftFmtMemo,
  ftBlob,
  ftGraphic,
  ftParadoxOle,
};

// One field of an open data set. It holds no value itself: reading and
// writing go to the data set's current record (or its pending edit).
class TField {
 public:
  TField(TDataSet* data_set, int index, std::string name, TFieldType type, int size,
         bool required, bool read_only);

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }  // characters of a text field, else 0
  int Index() const { return index_; }
  bool Required() const { return required_; }
  bool ReadOnly() const { return read_only_; }
  // False for a read-only field or a data set that refuses every change.
  bool CanModify() const;
  TDataSet* DataSet() const { return data_set_; }

  bool IsNull() const;
  std::string AsString() const;
  // A value of this field's kind as AsString shows it (TDataSet::DisplayText
  // gives a grid its rows this way).
  static std::string ValueText(const px::FieldValue& value);
  // Whether the table's files can hold `text` as this field's value (its
  // code page has every character, it fits); for a grid's editor, which
  // refuses a keystroke that would make the text impossible.
  bool CanStoreText(const std::string& text) const;
  Variant AsVariant() const;
  // Converts `value` to the field's type and writes it into the record being
  // edited or inserted; raises the table layer's field errors.
  void SetAsVariant(const Variant& value);
  void SetAsString(const std::string& text) { SetAsVariant(Variant(text)); }
  void Clear() { SetAsVariant(Variant::Null()); }

  // The conversion of SetAsVariant without the write; false where it would
  // raise (used to search for a value of the field's type).
  bool TryConvert(const Variant& value, px::FieldValue* out) const;

 private:
  px::FieldValue Convert(const Variant& value) const;
  // The conversions of Convert that take more than one step, by target type.
  px::FieldValue ConvertToInteger(const Variant& value) const;
  px::FieldValue ConvertToLogical(const Variant& value) const;
  px::FieldValue ConvertToDateOrTime(const Variant& value) const;
  [[noreturn]] void InvalidValue() const;

  TDataSet* data_set_;
  int index_;
  std::string name_;
  TFieldType type_;
  int size_;
  bool required_;
  bool read_only_;
};
