#include <string>

#include "platform/paradox/table/Table.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/TableArguments.h"
#include "tools/pxtool/ValueText.h"

namespace pxtool {

int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TableArguments arguments;
  if (!arguments.Parse(args, {"csv", "json"}, "dump", err)) return kExitUsage;
  const auto opened = OpenTable(arguments.table, arguments.password, /*writable=*/false, err);
  if (opened == nullptr) return kExitFailure;
  px::Table& table = *opened;
  // One state of the table from the first record to the last: posts of
  // other programs wait until the dump is through.
  const px::TableReadSpan span(table);
  if (!span.status().ok()) {
    err << "pxtool: " << span.status().message() << "\n";
    return kExitFailure;
  }
  const auto& fields = table.fields();
  const bool csv = arguments.format == "csv";

  if (csv) {
    for (size_t i = 0; i < fields.size(); ++i) {
      out << (i ? "," : "") << CsvField(fields[i].name);
    }
    out << "\r\n";
  } else {
    out << "[";
  }
  std::vector<px::FieldValue> values;
  // Records in chain order: sequential reads touch every block once.
  for (uint64_t r = 0; r < table.RecordCount(); ++r) {
    px::Status status = table.ReadValues(r, &values);
    if (!status.ok()) {
      if (!csv) out << "\n]\n";
      out.flush();
      err << "pxtool: " << status.message() << "\n";
      return kExitFailure;
    }
    if (csv) {
      std::string line;
      for (size_t i = 0; i < values.size(); ++i) {
        line += (i ? "," : "") + CsvField(PlainText(values[i]));
      }
      // An empty line is no record to most CSV readers: they skip it.
      out << (line.empty() ? "\"\"" : line) << "\r\n";
    } else {
      out << (r ? ",\n" : "\n") << "{";
      for (size_t i = 0; i < values.size(); ++i) {
        out << (i ? "," : "") << JsonString(fields[i].name) << ":" << JsonLiteral(values[i]);
      }
      out << "}";
    }
  }
  if (!csv) out << (table.RecordCount() ? "\n]\n" : "]\n");
  return kExitOk;
}

}  // namespace pxtool
