#pragma once

// The table layer's own messages. "%s" stands for a field name where the
// message names one; the component-name prefix is added where the error
// concerns a named table.
namespace dbmsg {

inline constexpr const char* kDataSetOpen = "Operation bei geöffneter Datenmenge nicht ausführbar";
inline constexpr const char* kNoTableName = "Eigenschaft TableName fehlt";
inline constexpr const char* kDataSetClosed = "Operation bei geschlossener Datenmenge nicht ausführbar";
inline constexpr const char* kFieldNotFound = "Das Feld '%s' wurde nicht gefunden";
inline constexpr const char* kNotEditing = "Datenmenge weder im Editier- noch im Einfügemodus";
inline constexpr const char* kDataSetReadOnly =
    "Eine Datenmenge, die nur zum Lesen ist, kann nicht geändert werden";
inline constexpr const char* kDataSetEmpty = "Operation bei leerer Datenmenge nicht ausführbar";
inline constexpr const char* kFieldRequired = "Feld '%s' muß einen Wert haben";
inline constexpr const char* kInvalidFieldValue = "Ungültiger Wert für Feld '%s'";
inline constexpr const char* kFieldRange =
    "%g ist kein gültiger Wert für das Feld '%s'. Der zulässige Bereich ist  %g bis %g";
inline constexpr const char* kFieldReadOnly = "Feld '%s' kann nicht verändert werden";
inline constexpr const char* kEngineErrorWithoutText = "BDE-Fehler $%.4x";

}  // namespace dbmsg
