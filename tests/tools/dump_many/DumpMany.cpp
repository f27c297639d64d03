// Dumps many tables in one process with pxtool's own dump command. Under
// Wine every program start costs about a second, so hundreds of pxtool.exe
// runs would take minutes; this one start takes the same command through
// every table of the corpus.
//
//   dump_many LIST
//
// LIST holds one run a line, fields separated by tabs (UTF-8):
//   FOLDER  TABLE  FORMAT  OUTPUT
// Each run changes into FOLDER and does what `pxtool dump --format FORMAT
// TABLE` does there: what it prints goes to OUTPUT.out and OUTPUT.err, its
// exit status to OUTPUT.status.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pxtool/Command.h"
#include "tools/pxtool/Utf8Path.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(pxtool::Utf8Path(path), std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Aufruf: dump_many LISTE\n";
    return 2;
  }
  std::ifstream list(pxtool::Utf8Path(argv[1]), std::ios::binary);
  if (!list) {
    std::cerr << "dump_many: die Liste '" << argv[1] << "' ist nicht zu lesen.\n";
    return 1;
  }
  std::string line;
  int runs = 0;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() != 4) {
      std::cerr << "dump_many: keine Zeile aus Ordner, Tabelle, Format und Ausgabe: " << line
                << "\n";
      return 1;
    }
    std::error_code error;
    std::filesystem::current_path(pxtool::Utf8Path(fields[0]), error);
    if (error) {
      std::cerr << "dump_many: in den Ordner '" << fields[0] << "' geht es nicht.\n";
      return 1;
    }
    std::ostringstream out;
    std::ostringstream err;
    const int status = pxtool::RunDump({"--format", fields[2], fields[1]}, out, err);
    const std::string& output = fields[3];
    if (!WriteFile(output + ".out", out.str()) || !WriteFile(output + ".err", err.str()) ||
        !WriteFile(output + ".status", std::to_string(status) + "\n")) {
      std::cerr << "dump_many: die Ausgabe '" << output << "' ist nicht zu schreiben.\n";
      return 1;
    }
    ++runs;
  }
  std::cout << runs << " Tabellen ausgegeben.\n";
  return 0;
}
