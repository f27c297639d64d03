/*
 * Translates between a table's files and the names a journal stores for them, in both directions.
 * NamesFor produces the names when a journal is written; MatchFiles takes such names, builds paths
 * beside the journal and accepts them only if they pair up one to one with the table's files. Both
 * derive the expected names from the journal's own name, through TableName and Stem. The .db sits
 * at index 0 throughout, and callers must keep that order.
 */
#include "platform/paradox/commit/JournalFileList.h"

#include <algorithm>

#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/text/CaseFold.h"

namespace px::journal {
namespace {

constexpr const char* kJournalSuffix = "-journal";
constexpr const char* kCompanionExtensions[] = {".px", ".val"};

// "labels.db-journal" -> "labels.db".
std::string TableName(const std::string& journal_path) {
  // Cuts by length alone: "labels.db-journal" has 17 characters, less 8 for the suffix leaves
  // "labels.db". A name of 8 characters or fewer comes back whole.
  const std::string name = BaseName(journal_path);
  const size_t suffix = std::char_traits<char>::length(kJournalSuffix);
  return name.size() > suffix ? name.substr(0, name.size() - suffix) : name;
}

std::string Stem(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Keeps the dot, so that Stem(name) + Extension(name) gives the name back.
std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

// Position matters: entry 0 must be the .db, later entries a companion. As a name has to equal one
// built from the journal's base name, it cannot lead into another folder.
bool Allowed(const std::string& name, size_t index, const std::string& table_name) {
  if (index == 0) return EqualsAsciiIgnoreCase(name, table_name);
  for (const char* extension : kCompanionExtensions) {
    if (EqualsAsciiIgnoreCase(name, Stem(table_name) + extension)) return true;
  }
  return false;
}

std::string Beside(const std::string& journal_path, const std::string& name) {
  return journal_path.substr(0, journal_path.size() - BaseName(journal_path).size()) + name;
}

Status NotTheTables(const std::string& journal_path, const std::string& name,
                    const std::string& table) {
  return Refused("Das Journal '" + journal_path + "' nennt die Datei '" + name +
                 "', die nicht zur Tabelle '" + table + "' gehört; es wird nicht angewandt.");
}

}  // namespace

std::vector<std::string> NamesFor(const std::string& journal_path,
                                  std::span<const std::string> file_paths) {
  const std::string table_name = TableName(journal_path);
  std::vector<std::string> names = {table_name};
  for (size_t k = 1; k < file_paths.size(); ++k) {
    // A companion keeps its own spelling (tables copied from Windows mix
    // cases); one reached under another stem (hard links) is named by ours.
    const std::string name = BaseName(file_paths[k]);
    // For "labels.db-journal", a companion "Labels.PX" stays as it is, while "other.px" becomes
    // "labels.px", a name Allowed accepts.
    names.push_back(EqualsAsciiIgnoreCase(Stem(name), Stem(table_name))
                        ? name
                        : Stem(table_name) + Extension(name));
  }
  return names;
}

// `file_paths` must hold at least the .db. On success `paths` runs parallel to `files`, so a file
// index stored in the journal also selects the path; after a refusal it may be partly filled.
Status MatchFiles(Env& env, const std::string& journal_path, const std::vector<FileEntry>& files,
                  std::span<const std::string> file_paths, std::vector<std::string>* paths) {
  const std::string& table = file_paths[0];
  const std::string table_name = TableName(journal_path);
  paths->clear();
  std::vector<bool> named(file_paths.size(), false);
  for (size_t j = 0; j < files.size(); ++j) {
    const std::string& name = files[j].name;
    if (!Allowed(name, j, table_name)) return NotTheTables(journal_path, name, table);
    // Names that differ only in case count as duplicates, even where the file system would keep
    // them apart.
    for (size_t i = 0; i < j; ++i) {
      if (EqualsAsciiIgnoreCase(files[i].name, name)) {
        return NotTheTables(journal_path, name, table);
      }
    }
    const std::string path = Beside(journal_path, name);
    if (!env.Exists(path)) {
      return Refused("Das Journal '" + journal_path + "' nennt die Datei '" + name +
                     "' der Tabelle '" + table + "', die fehlt; ohne sie kann die unterbrochene "
                     "Änderung nicht zurückgenommen werden.");
    }
    // The .db is the table's first file; a companion any one not yet named.
    size_t k = j == 0 ? 0 : 1;
    const size_t end = j == 0 ? 1 : file_paths.size();
    while (k < end && (named[k] || !env.SameFile(path, file_paths[k]))) ++k;
    if (k == end) return NotTheTables(journal_path, name, table);
    named[k] = true;
    paths->push_back(path);
  }
  // Starts at 1 because entry 0 can only have matched file_paths[0].
  for (size_t k = 1; k < file_paths.size(); ++k) {
    if (named[k]) continue;
    return Refused("Zur Tabelle '" + table + "' gehört die Datei '" + BaseName(file_paths[k]) +
                   "', die das Journal '" + journal_path +
                   "' nicht nennt: sie ist nach der unterbrochenen Änderung hinzugekommen.");
  }
  return Status::Ok();
}

}  // namespace px::journal
