/*
 * Holds the launcher's user-visible wording as UTF-8 literals, which the dialogs convert with
 * QString::fromUtf8 before showing them.
 */
#pragma once

// The launcher's German texts.
namespace launcher_texts {

inline constexpr const char* kTitle = "Etikettenformat-Import";
inline constexpr const char* kChooserTitle = "Etikettenformat-Import – Pelora auswählen";
inline constexpr const char* kChooserIntro =
    "Pelora wurde in mehreren Wine-Präfixen gefunden. In welches sollen die Etikettentypen "
    "übernommen werden?";
inline constexpr const char* kPrefixColumn = "Wine-Präfix";
inline constexpr const char* kFolderColumn = "Programmordner";
inline constexpr const char* kStart = "Starten";
inline constexpr const char* kCancel = "Abbrechen";

// %1 takes the searched places, one per line, and %2 the prefixes found, or kNoPrefix when there
// are none. One two-argument arg() call fills both, so a "%2" inside a path is not replaced.
inline constexpr const char* kNoneFound =
    "Es wurde kein Pelora-Programmordner gefunden.\n\n"
    "Gesucht wurde ein Ordner mit der Datei \"userlabels.db\" (in beliebiger Schreibweise) "
    "auf dem Laufwerk C: der Wine-Präfixe in:\n%1\n\n"
    "Gefundene Wine-Präfixe: %2\n\n"
    "Wählen Sie den Programmordner von Pelora selbst aus.";
inline constexpr const char* kNoPrefix = "keine";
inline constexpr const char* kPickFolder = "Ordner wählen …";
inline constexpr const char* kPickFolderTitle = "Pelora-Programmordner wählen";

// %1 is the importer's path, %2 the system's reason.
inline constexpr const char* kCannotStart =
    "Das Programm \"%1\" konnte nicht gestartet werden:\n%2";

}  // namespace launcher_texts
