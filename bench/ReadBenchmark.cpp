// Reading label-type tables: open + full scan through the engine, against
// pxlib reading the same file and against reading the file's bytes; and a
// case-insensitive Locate of the last name through the table layer, which
// scans too. The tables are generated once with the engine's bulk load and
// kept (BENCH_TABLE_DIR, default: beside this program) for later runs.
//
// The ratios at the end are what docs/performance.md records.

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include "bench/LabelTypeTable.h"
#include "bench/RatioReporter.h"
#include "platform/db/TTable.h"
#include "platform/paradox/table/Table.h"

namespace {

constexpr int64_t kSizes[] = {1'000, 100'000, 1'000'000};

std::string TableDir() {
  const char* dir = std::getenv("BENCH_TABLE_DIR");
  return dir != nullptr ? dir : IMPORTER_BENCH_TABLE_DIR;
}

// The table of `records` records, made on first use.
const std::string* TablePath(benchmark::State& state, int64_t records) {
  static std::mutex mutex;
  static std::map<int64_t, std::string> paths;
  std::lock_guard lock(mutex);
  auto found = paths.find(records);
  if (found == paths.end()) {
    auto path = bench::LabelTypeTable::Ensure(*px::Env::Default(), TableDir(),
                                              static_cast<uint64_t>(records));
    if (!path.ok()) {
      state.SkipWithError(path.status().message().c_str());
      return nullptr;
    }
    found = paths.emplace(records, path.value()).first;
  }
  return &found->second;
}

// Opening reads the header, the block chain's headers and the .PX, never
// the records.
void Open(benchmark::State& state) {
  const std::string* path = TablePath(state, state.range(0));
  if (path == nullptr) return;
  for (auto _ : state) {
    auto table = px::Table::Open(*px::Env::Default(), *path, {});
    if (!table.ok()) {
      state.SkipWithError(table.status().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(table.value().get());
  }
}

// Opens the table and reads every record with `read(table, ordinal)`,
// which gives a Status.
template <typename ReadRecord>
void OpenAndRead(benchmark::State& state, ReadRecord read) {
  const std::string* path = TablePath(state, state.range(0));
  if (path == nullptr) return;
  for (auto _ : state) {
    auto table = px::Table::Open(*px::Env::Default(), *path, {});
    if (!table.ok()) {
      state.SkipWithError(table.status().message().c_str());
      return;
    }
    for (uint64_t r = 0; r < table.value()->RecordCount(); ++r) {
      const px::Status status = read(*table.value(), r);
      if (!status.ok()) {
        state.SkipWithError(status.message().c_str());
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OpenAndScan(benchmark::State& state) {
  std::vector<px::FieldValue> values;
  OpenAndRead(state, [&](px::Table& table, uint64_t r) {
    px::Status status = table.ReadValues(r, &values);
    benchmark::DoNotOptimize(values.data());
    return status;
  });
}

// What the grids read of every row they show: the name, one field of
// twelve.
void OpenAndScanName(benchmark::State& state) {
  px::FieldValue name;
  OpenAndRead(state, [&](px::Table& table, uint64_t r) {
    px::Status status = table.ReadValue(r, 0, &name);
    benchmark::DoNotOptimize(&name);
    return status;
  });
}

void PxlibOpenAndScan(benchmark::State& state) {
  const std::string* path = TablePath(state, state.range(0));
  if (path == nullptr) return;
  static std::once_flag boot;
  std::call_once(boot, [] { PX_boot(); });
  for (auto _ : state) {
    pxdoc_t* doc = PX_new();
    if (doc == nullptr || PX_open_file(doc, path->c_str()) < 0) {
      if (doc != nullptr) PX_delete(doc);
      state.SkipWithError("pxlib cannot open the table");
      return;
    }
    const int fields = PX_get_num_fields(doc);
    const int records = PX_get_num_records(doc);
    for (int r = 0; r < records; ++r) {
      pxval_t** values = PX_retrieve_record(doc, r);
      if (values == nullptr) {
        PX_close(doc);
        PX_delete(doc);
        state.SkipWithError("pxlib cannot read a record");
        return;
      }
      benchmark::DoNotOptimize(values);
      for (int f = 0; f < fields; ++f) {
        if (values[f]->type == pxfAlpha && values[f]->value.str.val != nullptr) {
          doc->free(doc, values[f]->value.str.val);
        }
        doc->free(doc, values[f]);
      }
      doc->free(doc, values);
    }
    PX_close(doc);
    PX_delete(doc);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: the .db's bytes into memory, 64 KiB at a time, no decoding.
void RawRead(benchmark::State& state) {
  const std::string* path = TablePath(state, state.range(0));
  if (path == nullptr) return;
  std::vector<char> buffer(64 * 1024);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path->c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("cannot open the table file");
      return;
    }
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
      bytes += got;
      benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
  }
  state.SetBytesProcessed(bytes);
}

// What the import does to find a label type: open the table through the
// table layer and locate a name without regard to case. The last name is
// the worst case, since Locate reads the records in order.
void LocateLast(benchmark::State& state) {
  const std::string* path = TablePath(state, state.range(0));
  if (path == nullptr) return;
  std::string wanted = bench::LabelTypeTable::NameOf(static_cast<uint64_t>(state.range(0)) - 1);
  for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t slash = path->find_last_of('/');
  for (auto _ : state) {
    TTable table("Table1");
    table.DatabaseName = path->substr(0, slash);
    table.SetTableName(path->substr(slash + 1));
    table.ReadOnly = true;
    bool found = false;
    try {
      table.Open();
      found = table.Locate("Name", Variant(wanted), loCaseInsensitive);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    if (!found) {
      state.SkipWithError("Locate did not find the last name");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : kSizes) b->Arg(size);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Open)->Apply(Sizes);
BENCHMARK(OpenAndScan)->Apply(Sizes);
BENCHMARK(OpenAndScanName)->Apply(Sizes);
BENCHMARK(PxlibOpenAndScan)->Apply(Sizes);
BENCHMARK(RawRead)->Apply(Sizes);
BENCHMARK(LocateLast)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colour only on a terminal, as the library's own console report does.
  bench::RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                      : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<bench::RatioReporter::Ratio> ratios;
  for (int64_t size : kSizes) {
    const std::string n = "/" + std::to_string(size);
    ratios.push_back({"open / our scan" + n, "Open" + n, "OpenAndScan" + n});
    ratios.push_back({"our scan / pxlib" + n, "OpenAndScan" + n, "PxlibOpenAndScan" + n});
    ratios.push_back({"our scan / raw read" + n, "OpenAndScan" + n, "RawRead" + n});
    ratios.push_back({"name only / raw read" + n, "OpenAndScanName" + n, "RawRead" + n});
    ratios.push_back({"Locate (last, ci) / our scan" + n, "LocateLast" + n, "OpenAndScan" + n});
  }
  reporter.PrintRatios(ratios, std::cout);
  benchmark::Shutdown();
  return 0;
}
