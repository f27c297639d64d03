#include "platform/db/TableNameAsGiven.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const TableNameAsGiven kThroughPrefix{
    "C:\\users\\Jürgen\\Pelora\\userlabels2.db",
    "/home/j/.wine/dosdevices/c:/users/Jürgen/Pelora/USERLABELS2.DB",
    {"/home/j/.wine/dosdevices/c:/users/Jürgen/Pelora",
     "/home/j/.wine/drive_c/users/Jürgen/Pelora"}};

TEST(TableNameAsGivenTest, TheTablesFilesAreNamedAsTheTableWas) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"Die Tabelle '/home/j/.wine/dosdevices/c:/users/Jürgen/Pelora/USERLABELS2.DB' ist "
       "schreibgeschützt.",
       "Die Tabelle 'C:\\users\\Jürgen\\Pelora\\userlabels2.db' ist schreibgeschützt."},
      // A companion: the given folder with the file's own name.
      {"Der Primärindex '/home/j/.wine/dosdevices/c:/users/Jürgen/Pelora/USERLABELS2.PX' passt "
       "nicht zu den Blöcken der Tabelle '/home/j/.wine/dosdevices/c:/users/Jürgen/Pelora/"
       "USERLABELS2.DB'.",
       "Der Primärindex 'C:\\users\\Jürgen\\Pelora\\USERLABELS2.PX' passt nicht zu den Blöcken "
       "der Tabelle 'C:\\users\\Jürgen\\Pelora\\userlabels2.db'."},
      // The journal goes by the folder with the links followed.
      {"Das Journal '/home/j/.wine/drive_c/users/Jürgen/Pelora/USERLABELS2.DB-journal' ist "
       "beschädigt",
       "Das Journal 'C:\\users\\Jürgen\\Pelora\\USERLABELS2.DB-journal' ist beschädigt"},
      // Below the folder too, in the given name's separators.
      {"'/home/j/.wine/drive_c/users/Jürgen/Pelora/Alt/x.db' ist ein Verzeichnis.",
       "'C:\\users\\Jürgen\\Pelora\\Alt\\x.db' ist ein Verzeichnis."},
      // Only whole quoted paths of the table's folder: a longer folder name, a
      // path that is not quoted, and other quoted words stay as they are.
      {"'/home/j/.wine/dosdevices/c:/users/Jürgen/Pelora2/a.db' und "
       "/home/j/.wine/drive_c/users/Jürgen/Pelora/b.db, Feld 'Name'",
       "'/home/j/.wine/dosdevices/c:/users/Jürgen/Pelora2/a.db' und "
       "/home/j/.wine/drive_c/users/Jürgen/Pelora/b.db, Feld 'Name'"},
      // An unterminated quote is left alone.
      {"Datei '/home/j/.wine/drive_c/users/Jürgen/Pelora/x.px",
       "Datei '/home/j/.wine/drive_c/users/Jürgen/Pelora/x.px"},
      {"Schlüsselverletzung", "Schlüsselverletzung"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameFilesAsGiven(c.text, kThroughPrefix), c.expected);
}

TEST(TableNameAsGivenTest, ANameWithoutAFolderRenamesOnlyTheTableItself) {
  // "userlabels.db" in the working folder, found as USERLABELS.DB.
  const TableNameAsGiven name{"userlabels.db", "USERLABELS.DB", {".", "/srv/pelora"}};
  EXPECT_EQ(NameFilesAsGiven("'USERLABELS.DB' und '/srv/pelora/USERLABELS.PX'", name),
            "'userlabels.db' und '/srv/pelora/USERLABELS.PX'");
}

TEST(TableNameAsGivenTest, ATableInTheRootFolderKeepsItsSeparators) {
  const TableNameAsGiven name{"Z:\\labels.db", "/LABELS.DB", {"/"}};
  EXPECT_EQ(NameFilesAsGiven("'/LABELS.DB', '/LABELS.PX'", name),
            "'Z:\\labels.db', 'Z:\\LABELS.PX'");
}

}  // namespace
