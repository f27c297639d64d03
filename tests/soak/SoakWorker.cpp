// One process of the soak run (tests/soak/run_soak.sh). Not part of the build:
// the script compiles it against the engine library when asked.
//
//   soak_worker create <table.db>
//   soak_worker work <table.db> <worker number> <log>
//   soak_worker verify <table.db> <log>...
//
// A worker owns the keys "W<n>-<k>" and nobody else writes them, so its log
// alone decides what the table must hold for them. Before each post it logs
// the intent ("I op key value"), after the engine said OK the acknowledgement
// ("A op key value"), each line synced. A kill leaves at most one intent
// without an answer: for that one post both outcomes are right, until a later
// acknowledged post on the same key settles it.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/table/Table.h"

namespace {

constexpr int kKeysPerWorker = 150;

px::TableSpec Spec() {
  px::TableSpec spec;
  spec.block_size_kib = 1;  // few records a block: splits and freed blocks all the time
  spec.index_block_size_kib = 1;
  px::FieldDefinition key{"Key", px::FieldType::kAlpha, 20};
  key.required = true;
  spec.fields = {key, {"Value", px::FieldType::kAlpha, 60}};
  spec.key_field_count = 1;
  return spec;
}

std::vector<uint8_t> Encode(const px::Table& table, const std::string& key,
                            const std::string& value) {
  std::vector<uint8_t> record = table.BlankRecord();
  for (auto [field, text] : {std::pair{0, key}, std::pair{1, value}}) {
    auto status = table.codec().Encode(field, px::FieldValue::Text(text), record);
    if (!status.ok()) {
      std::fprintf(stderr, "%s\n", status.message().c_str());
      _exit(4);
    }
  }
  return record;
}

std::unique_ptr<px::Table> OpenTable(const std::string& path, bool read_only) {
  px::OpenOptions options;
  options.read_only = read_only;
  // Another worker's post may hold the write lock a moment longer than the
  // open waits; a few tries are what a user's retry would be.
  for (int attempt = 0;; ++attempt) {
    auto table = px::Table::Open(*px::Env::Default(), path, options);
    if (table.ok()) return std::move(table.value());
    if (table.status().code() != px::StatusCode::kLocked || attempt == 20) {
      std::fprintf(stderr, "%s\n", table.status().message().c_str());
      return nullptr;
    }
  }
}

// Every record as key → value.
std::map<std::string, std::string> ReadAll(px::Table& table) {
  std::map<std::string, std::string> rows;
  std::vector<px::FieldValue> values;
  for (uint64_t r = 0; r < table.RecordCount(); ++r) {
    auto status = table.ReadValues(r, &values);
    if (!status.ok()) {
      std::fprintf(stderr, "%s\n", status.message().c_str());
      _exit(5);
    }
    rows[values[0].text()] = values[1].text();
  }
  return rows;
}

void Log(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(fd) != 0) {
    _exit(6);
  }
}

int Work(const std::string& path, int worker, const std::string& log_path) {
  const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (log < 0) return 6;
  auto table = OpenTable(path, false);
  if (!table) return 2;
  // The table is the truth for our keys: we are their only writer.
  const std::string prefix = "W" + std::to_string(worker) + "-";
  std::map<std::string, std::string> mine;
  for (const auto& [key, value] : ReadAll(*table)) {
    if (key.starts_with(prefix)) mine[key] = value;
  }
  std::mt19937 rng(static_cast<unsigned>(getpid()));
  for (uint64_t n = 0;; ++n) {
    const std::string key = prefix + std::to_string(rng() % kKeysPerWorker);
    const std::string value = "v" + std::to_string(getpid()) + "-" + std::to_string(n);
    const auto it = mine.find(key);
    std::string op = it == mine.end() ? "insert" : rng() % 2 ? "update" : "delete";
    Log(log, "I " + op + " " + key + " " + value);
    px::Status status;
    if (op == "insert") {
      status = table->Insert(Encode(*table, key, value)).status();
    } else if (op == "update") {
      status =
          table->Update(0, Encode(*table, key, it->second), Encode(*table, key, value)).status();
    } else {
      status = table->Delete(0, Encode(*table, key, it->second));
    }
    if (!status.ok()) {
      // Busy writers give "locked" now and then; the post did not happen.
      Log(log, "F " + op + " " + key + " " + value);
      if (status.code() != px::StatusCode::kLocked) {
        std::fprintf(stderr, "%s\n", status.message().c_str());
        return 3;
      }
      continue;
    }
    Log(log, "A " + op + " " + key + " " + value);
    if (op == "delete") {
      mine.erase(key);
    } else {
      mine[key] = value;
    }
  }
}

// What a key may hold: every state its log allows.
using Outcomes = std::set<std::string>;  // "" for absent
const std::string kAbsent;

int Verify(const std::string& path, const std::vector<std::string>& logs) {
  {
    auto writer = OpenTable(path, false);  // rolls back a killed writer's journal
    if (!writer) return 2;
  }
  auto table = OpenTable(path, true);
  if (!table) return 2;
  const auto rows = ReadAll(*table);

  std::map<std::string, Outcomes> allowed;
  long acknowledged = 0, open_ends = 0, refused = 0;
  for (const std::string& log_path : logs) {
    std::ifstream in(log_path);
    std::string line;
    std::string pending_key, pending_result;
    bool pending = false;
    auto settle_pending = [&] {
      if (pending) {
        allowed[pending_key].insert(pending_result);  // may or may not have happened
        ++open_ends;
      }
      pending = false;
    };
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string kind, op, key, value;
      fields >> kind >> op >> key >> value;
      const std::string result = op == "delete" ? kAbsent : value;
      if (allowed.find(key) == allowed.end()) allowed[key] = {kAbsent};
      if (kind == "I") {
        settle_pending();
        pending = true;
        pending_key = key;
        pending_result = result;
      } else if (kind == "A") {
        allowed[key] = {result};
        pending = false;
        ++acknowledged;
      } else if (kind == "F") {
        pending = false;  // the engine refused it: nothing happened
        ++refused;
      }
    }
    settle_pending();
  }

  long lost = 0, foreign = 0;
  for (const auto& [key, outcomes] : allowed) {
    const auto row = rows.find(key);
    const std::string now = row == rows.end() ? kAbsent : row->second;
    if (outcomes.count(now) == 0) {
      ++lost;
      std::fprintf(stderr, "key %s holds '%s', which its log does not allow\n", key.c_str(),
                   now.c_str());
    }
  }
  for (const auto& [key, value] : rows) {
    if (allowed.find(key) == allowed.end()) {
      ++foreign;
      std::fprintf(stderr, "key %s is in no log\n", key.c_str());
    }
  }
  std::printf(
      "records %zu, acknowledged posts %ld, refused (locked) %ld, unanswered %ld, "
      "wrong or lost %ld, unknown %ld\n",
      rows.size(), acknowledged, refused, open_ends, lost, foreign);
  return lost == 0 && foreign == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "create") {
    auto status = px::CreateTable(*px::Env::Default(), args[1], Spec());
    if (!status.ok()) std::fprintf(stderr, "%s\n", status.message().c_str());
    return status.ok() ? 0 : 2;
  }
  if (args.size() == 4 && args[0] == "work") return Work(args[1], std::stoi(args[2]), args[3]);
  if (args.size() >= 3 && args[0] == "verify") {
    return Verify(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  }
  std::fprintf(stderr, "usage: soak_worker create|work|verify ...\n");
  return 64;
}
