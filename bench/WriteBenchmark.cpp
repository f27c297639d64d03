// Insert + post into label-type tables of 10^3, 10^5 and 10^6 records on
// the real file system (every post syncs its journal and the table files),
// and how many writes reach the table files per post (the journal's aside):
// a post must write only the blocks it changes, whatever the table's size.
// Header writes (.db, .px, and the .val counter) are counted apart from
// block writes.
//
// Each run works on a copy of the generated table (LabelTypeTable, kept in
// BENCH_TABLE_DIR), so the kept tables stay as generated. A generated table
// has full blocks, as BDE builds them:
// - Scattered: new names fall between existing ones at random places, so
//   nearly every post splits a full data block (and often an index block);
//   the worst case.
// - Clustered: new names all fall behind one existing name, so most posts
//   find room in the block the last split left half empty.
// - BesideLeftoverLockFiles: Scattered, in a folder where the label
//   application's engine left its lock files behind when it died; nobody
//   holds them, so they must cost a post next to nothing.
// The figures go into docs/performance.md.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/LabelTypeTable.h"
#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/env/ForwardingEnv.h"
#include "platform/paradox/table/Table.h"

namespace {

namespace fs = std::filesystem;

std::string TableDir() {
  const char* dir = std::getenv("BENCH_TABLE_DIR");
  return dir != nullptr ? dir : IMPORTER_BENCH_TABLE_DIR;
}

// Counts the writes that reach the table files: block writes, and writes
// into a file's header (the generated tables' headers are 2 KiB; the .val
// gets only its counter).
class CountingEnv : public px::ForwardingEnv {
 public:
  using ForwardingEnv::ForwardingEnv;
  uint64_t blocks = 0;
  uint64_t headers = 0;

  px::StatusOr<std::unique_ptr<px::File>> Open(const std::string& path,
                                               px::OpenMode mode) override {
    auto file = ForwardingEnv::Open(path, mode);
    if (!file.ok()) return file;
    const auto ends_with = [&](const char* tail) {
      const std::string t(tail);
      return path.size() > t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
    };
    // The journal, under its own name or the one it is written under first.
    const std::string journal = "-journal";
    const bool is_journal =
        ends_with(journal.c_str()) || ends_with(px::RollbackJournal::PendingPathFor(journal).c_str());
    CountingEnv* counted = is_journal ? nullptr : this;
    const uint64_t header_size = ends_with(".val") ? UINT64_MAX : 2048;
    return std::unique_ptr<px::File>(
        new CountingFile(std::move(file.value()), counted, header_size));
  }

 private:
  class CountingFile : public px::ForwardingFile {
   public:
    CountingFile(std::unique_ptr<px::File> base, CountingEnv* env, uint64_t header_size)
        : ForwardingFile(std::move(base)), env_(env), header_size_(header_size) {}
    px::Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
      if (env_ != nullptr) ++(offset < header_size_ ? env_->headers : env_->blocks);
      return ForwardingFile::WriteAt(offset, data);
    }

   private:
    CountingEnv* env_;
    uint64_t header_size_;
  };
};

// A fresh copy of the generated table of `records` records, in the folder
// `subfolder` of the generated tables ("" for theirs).
std::string WorkingCopy(benchmark::State& state, int64_t records, const std::string& subfolder) {
  auto base = bench::LabelTypeTable::Ensure(*px::Env::Default(), TableDir(),
                                            static_cast<uint64_t>(records));
  if (!base.ok()) {
    state.SkipWithError(base.status().message().c_str());
    return "";
  }
  const fs::path source(base.value());
  const fs::path folder = source.parent_path() / subfolder;
  fs::create_directories(folder);
  const fs::path target = folder / ("WORK" + std::to_string(records) + ".db");
  for (const char* extension : {".db", ".px", ".val"}) {
    fs::path from = source;
    from.replace_extension(extension);
    fs::path to = target;
    to.replace_extension(extension);
    std::error_code error;
    fs::remove(to, error);
    if (fs::exists(from)) fs::copy_file(from, to, error);
  }
  fs::path journal = target;
  journal += "-journal";
  std::error_code error;
  fs::remove(journal, error);
  return target.string();
}

void InsertAndPost(benchmark::State& state, bool clustered, bool leftover_lock_files = false) {
  const int64_t records = state.range(0);
  const std::string path = WorkingCopy(state, records, leftover_lock_files ? "leftover-locks" : "");
  if (path.empty()) return;
  if (leftover_lock_files) {
    // The folder's two and the table's own, as the engine names them.
    const fs::path table(path);
    for (const std::string& name : {std::string("PDOXUSRS.LCK"), std::string("PARADOX.LCK"),
                                    table.stem().string() + ".LCK"}) {
      std::ofstream(table.parent_path() / name).put('\0');
    }
  }
  CountingEnv env(*px::Env::Default());
  px::OpenOptions options;
  options.read_only = false;
  auto opened = px::Table::Open(env, path, options);
  if (!opened.ok()) {
    state.SkipWithError(opened.status().message().c_str());
    return;
  }
  px::Table& table = *opened.value();
  std::mt19937_64 rng(static_cast<uint64_t>(records));
  const uint64_t anchor = static_cast<uint64_t>(records) / 3;
  uint64_t serial = 0;
  const auto next_record = [&] {
    // "Etikett 0000042-17": right behind an existing name.
    const uint64_t behind = clustered ? anchor : rng() % static_cast<uint64_t>(records);
    const std::string name = bench::LabelTypeTable::NameOf(behind) + "-" + std::to_string(serial++);
    std::vector<uint8_t> record = table.BlankRecord();
    (void)table.codec().Encode(0, px::FieldValue::Text(name), record);
    (void)table.codec().Encode(1, px::FieldValue::Integer(2), record);
    return record;
  };
  // The first post loads the index into memory; that belongs to opening.
  if (auto first = table.Insert(next_record()); !first.ok()) {
    state.SkipWithError(first.status().message().c_str());
    return;
  }

  uint64_t blocks = 0;
  uint64_t headers = 0;
  uint64_t most = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> record = next_record();
    env.blocks = env.headers = 0;
    auto inserted = table.Insert(record);
    if (!inserted.ok()) {
      state.SkipWithError(inserted.status().message().c_str());
      return;
    }
    blocks += env.blocks;
    headers += env.headers;
    most = std::max(most, env.blocks);
  }
  const double posts = static_cast<double>(state.iterations());
  state.counters["blocks_per_post"] = static_cast<double>(blocks) / posts;
  state.counters["most_blocks"] = static_cast<double>(most);
  state.counters["headers_per_post"] = static_cast<double>(headers) / posts;
}

void Scattered(benchmark::State& state) {
  InsertAndPost(state, false);
}
void Clustered(benchmark::State& state) {
  InsertAndPost(state, true);
}

void BesideLeftoverLockFiles(benchmark::State& state) {
  InsertAndPost(state, false, true);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1'000)
      ->Arg(100'000)
      ->Arg(1'000'000)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()  // a post waits for the disk, not for the processor
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(Scattered)->Apply(Sizes);
BENCHMARK(Clustered)->Apply(Sizes);
BENCHMARK(BesideLeftoverLockFiles)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
