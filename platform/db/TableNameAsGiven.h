#pragma once

#include <string>
#include <vector>

// A table opened by a name that a Windows program wrote
// ("C:\users\anna\…\userlabels2.db") is read from the file that name leads
// to in the Wine prefix ("/home/anna/.wine/dosdevices/c:/users/anna/…/
// USERLABELS2.DB").
// The engine's texts name the files it reads; the user knows the name they
// gave, so the table layer names the table's files the user's way.
struct TableNameAsGiven {
  std::string given;  // the name the table was opened by
  std::string found;  // the file it led to
  // The folder of `found` as the engine names it: as found, and with the
  // symbolic links followed (the journal and the lock files go by that).
  std::vector<std::string> found_folders;
};

// `text` with every quoted path of the table's files named as the table was:
// '<found>' becomes '<given>', and a file of its folder ('<folder>/x.px')
// the given folder with the file's name after it, in the given name's
// separators ('C:\users\anna\…\x.px'). The engine quotes every path it
// names; anything else in the text stays as it is.
std::string NameFilesAsGiven(const std::string& text, const TableNameAsGiven& name);
