/*
 * Holds the German captions and messages that the handlers pass to the form's MessageBox. Adjacent
 * literals are joined with nothing between them, so each piece must end in its own blank or \r.
 */
#pragma once

// The handlers' message boxes. Lines of one message are joined by a single
// carriage return; an empty line is a second one.
namespace texts {

inline constexpr const char* kProblemCaption = "Problem";
// Shown for psNotConfigured, which covers a missing directory, a text of ten bytes or less, and a
// value that could not be read.
inline constexpr const char* kNotConfigured =
    "Es wurde noch nicht eingestellt, wo die Datenbank mit den benutzerdefinierten Etiketten "
    "eigentlich gespeichert werden soll.\r"
    "Starten Sie zunächst Pelora und öffnen Sie die Selbstklebeetiketten-Einstellungen. Starten "
    "Sie dann diesen Importer noch einmal neu.";

inline constexpr const char* kErrorCaption = "Fehler";
// Shown only when the registry key itself could not be opened or created; a failed read of the
// value leads to kNotConfigured instead.
inline constexpr const char* kRegistryError =
    "Fehler beim Zugriff auf die Windows-Registry zum Ermitteln des Speicherortes der Datenbank "
    "für benutzerdefinierte Etiketten!\r"
    "Starten Sie zunächst Pelora und öffnen Sie die Selbstklebeetiketten-Einstellungen. Starten "
    "Sie dann diesen Importer noch einmal neu.";

inline constexpr const char* kTargetMissingCaption = "Fehler!";
// FormShow shows this for any exception after the source table has opened, whatever its cause, so
// the import button may still be disabled behind it.
inline constexpr const char* kTargetMissing =
    "Die Datenbank \"userlabels2\" (bestehend aus drei Dateien \"userlabels2.db\", "
    "\"userlabels2.px\" und \"userlabels2.val\") fehlt im Pelora-Programmverzeichnis!";

inline constexpr const char* kPurposeCaption = "Zweck dieses Tools";
// Comes up just before kNoSource when the source table fails to open, so that a user who started
// the program without the old data first learns what it is for.
inline constexpr const char* kPurpose =
    "Mit diesem Programm können Sie selbst definierte Etikettentypen von Pelora 6.0 in die "
    "Etikettentypen-Datenbank von Pelora 6.5 importieren.";

inline constexpr const char* kNoSourceCaption = "Keine 6.0-Etikettentypen gefunden";
inline constexpr const char* kNoSource =
    "Es wurde keine Etikettentypen-Datenbank von Pelora 6.0 gefunden!\r"
    "Entweder haben Sie kein Pelora 6.0 installiert, oder Sie haben Pelora 6.5 nicht als Update "
    "über das bestehende Pelora 6.0 installiert, sondern parallel dazu in ein neues "
    "Programmverzeichnis.\r"
    "In letzterem Fall kopieren Sie die drei Dateien \"userlabels.*\" aus dem Pelora "
    "6.0-Programmverzeichnis in das Pelora 6.5-Programmverzeichnis und starten Sie dieses "
    "Programm erneut.";

inline constexpr const char* kDuplicateCaption = "Existiert schon!";
// Shown when the search by name finds a match regardless of case, so "Label A" collides with
// "LABEL A". Nothing has been inserted at that point. The two \r in a row make the blank line
// before the last paragraph.
inline constexpr const char* kDuplicate =
    "Es existiert schon ein Etikettentyp dieses Namens.\r"
    "Beachten Sie, dass die von Pelora 6.0 schon vorgegebenen Etikettentypen in Pelora 6.5 auch "
    "wieder dabei sind und normalerweise nicht importiert werden müssen -- es sei denn, Sie haben "
    "in Pelora 6.0 den Etikettentyp bearbeitet und möchten diese Bearbeitung importieren...\r"
    "\r"
    "Um den Datensatz dennoch zu importieren, müssen Sie diesen oder den gleichnamigen "
    "existierenden Datensatz umbenennen oder den schon existierenden Datensatz löschen.";

inline constexpr const char* kRenameCaption = "Sicher?";
// Asked before the source record enters edit mode, whereas kRenameTarget is asked once the
// target's edit has begun.
inline constexpr const char* kRenameSource =
    "Wollen Sie wirklich einen Etikettentyp in der Original-Datenbank von Pelora 6.0 "
    "umbenennen?\r"
    "(Die Bearbeitung können Sie mit Esc abbrechen!)";
inline constexpr const char* kRenameTarget =
    "Wollen Sie wirklich einen Etikettentyp in der Datenbank von Pelora 6.5 umbenennen?\r"
    "(Die Bearbeitung können Sie mit Esc abbrechen!)";

// Closing the window while a pending record cannot be saved.
inline constexpr const char* kCloseAnywayCaption = "Sicher?";
// Follows the box with the actual error, so it need not name the cause. "Nein" is the default
// button; only "Ja" cancels the pending record.
inline constexpr const char* kCloseAnyway =
    "Die Änderung konnte nicht gespeichert werden. Trotzdem schließen? Sie geht dann verloren.";

}  // namespace texts
