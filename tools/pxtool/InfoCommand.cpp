/*
 * Prints a German summary of one table: header facts, field list and companion files. RunInfo
 * parses the arguments, opens the table read-only and writes its lines straight to `out`, so
 * nothing is printed there when parsing or opening fails; those messages go to `err`. The table
 * object stays owned by this function while the references into it are in use.
 */
#include <cstdio>
#include <string>

#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CodePage.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/TableArguments.h"
#include "tools/pxtool/ValueText.h"

namespace pxtool {
namespace {

// Pads to two hex digits, so 5 gives "0x05". A larger number takes more digits, and snprintf cuts
// it at the end of the buffer instead of writing past it.
std::string Hex2(unsigned v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", v);
  return buffer;
}

std::string YesNo(bool v) {
  return v ? "ja" : "nein";
}

}  // namespace

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TableArguments arguments;
  // The empty format list makes --format a usage error for this command.
  if (!arguments.Parse(args, {}, "info", err)) return kExitUsage;
  const auto opened = OpenTable(arguments.table, arguments.password, /*writable=*/false, err);
  if (opened == nullptr) return kExitFailure;
  const px::Table& table = *opened;
  const px::TableHeader& h = table.header();

  out << "Tabelle:          " << table.path() << "\n"
      << "Stufe:            " << px::LevelName(table.level()) << " (Versionskennung "
      << Hex2(h.version_id) << ")\n"
      << "Blockgröße:       " << table.block_size() << " Bytes\n"
      << "Datensatzlänge:   " << h.record_size << " Bytes\n"
      << "Datensätze:       " << table.RecordCount() << "\n"
      << "Blöcke:           " << table.chain().size() << " belegt, " << h.file_blocks
      << " in der Datei, " << table.free_blocks().size() << " frei\n"
      << "Schlüsselfelder:  " << table.key_field_count() << "\n"
      << "Codepage:         " << h.code_page << (h.code_page_in_header ? "" : " (angenommen)")
      << (table.code_page().supported() ? "" : " (unbekannt, als Latin-1 gelesen)") << "\n"
      << "Sortierfolge:     " << (table.sort_order_name().empty() ? "-" : table.sort_order_name())
      << " (" << Hex2(h.sort_order_id) << ")\n"
      << "Verschlüsselt:    " << YesNo(table.encrypted()) << "\n"
      << "Schreibgeschützt: " << YesNo(h.write_protected) << "\n";
  // Validity checks may be absent (null) as well as stale; both counters are printed so that the
  // mismatch can be seen. int{} makes the stream print a number even where a counter has a
  // character-sized type, which would otherwise come out as a character.
  if (const auto* checks = table.validity_checks(); checks && checks->stale()) {
    out << "Prüfungen:        veraltet (Zähler " << int{checks->change_count()} << ", Tabelle "
        << int{h.change_count2} << "), nicht angewandt\n";
  }

  out << "Felder:\n";
  for (size_t i = 0; i < table.fields().size(); ++i) {
    const px::FieldInfo& f = table.fields()[i];
    // Numbers start at 1, and the star marks key fields, which are the first key_field_count()
    // fields: with two of them the list begins "1*", "2*", "3".
    out << "  " << i + 1 << (i < table.key_field_count() ? "*" : "") << "\t" << f.name << "\t"
        << px::FieldTypeLetter(f.type) << int{f.size_byte} << "\t" << px::FieldTypeName(f.type);
    if (f.required) out << "\tPflichtfeld";
    if (!f.default_value.is_null()) out << "\tVorgabe: " << PlainText(f.default_value);
    out << "\n";
  }

  const px::CompanionFiles& c = table.companions();
  out << "Begleitdateien:\n";
  if (c.primary_index.empty() && c.validity_checks.empty() && c.blobs.empty()) {
    out << "  keine\n";
  }
  if (!c.primary_index.empty()) {
    out << "  Primärindex:      " << c.primary_index;
    // The index file can be named without a loaded index; then its path stands alone.
    if (const auto* index = table.primary_index()) {
      out << " (" << int{index->levels()} << " Ebene(n), " << index->leaf_entries().size()
          << " Blockeinträge)";
    }
    out << "\n";
  }
  if (!c.validity_checks.empty()) out << "  Prüfungen:        " << c.validity_checks << "\n";
  if (!c.blobs.empty()) out << "  BLOB-Datei:       " << c.blobs << "\n";
  return kExitOk;
}

}  // namespace pxtool
