// Readers beside a writer, all real processes: a child posts inserts and
// deletes in a loop while pxtool dumps and checks the same table. Every dump
// that succeeds must be a state the table really had, and no check may call
// the sound table damaged; a reader may only be turned away as busy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/table/Table.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

constexpr int kKeys = 6000;  // even keys are never touched, odd ones come and go
const char kBusy[] = "gerade von einem anderen Programm geändert";

std::string KeyName(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "A%04d", k);
  return name;
}

class Rows : public px::RecordSource {
 public:
  px::StatusOr<bool> Next(std::vector<px::FieldValue>* values) override {
    if (next_ >= kKeys) return false;
    *values = {px::FieldValue::Text(KeyName(next_)), px::FieldValue::Text("unberührt")};
    next_ += 2;
    return true;
  }

 private:
  int next_ = 0;
};

void CreateTable(const std::string& path) {
  px::TableSpec spec;
  spec.block_size_kib = 1;  // few records a block: every post splits or merges near untouched ones
  spec.index_block_size_kib = 1;
  spec.fields = {{"Name", px::FieldType::kAlpha, 20}, {"Text", px::FieldType::kAlpha, 60}};
  spec.key_field_count = 1;
  Rows rows;
  ASSERT_TRUE(px::CreateTable(*px::Env::Default(), path, spec, &rows).ok());
}

std::vector<uint8_t> Record(const px::Table& table, int k) {
  std::vector<uint8_t> record = table.BlankRecord();
  (void)table.codec().Encode(0, px::FieldValue::Text(KeyName(k)), record);
  (void)table.codec().Encode(1, px::FieldValue::Text("geschrieben " + KeyName(k)), record);
  return record;
}

// Inserts and deletes odd keys until `stop` reaches its end; one byte on
// `acks` per post that succeeded.
[[noreturn]] void WriteUntilStopped(const std::string& path, int stop, int acks) {
  px::OpenOptions options;
  options.read_only = false;
  auto table = px::Table::Open(*px::Env::Default(), path, options);
  if (!table.ok()) _exit(2);
  fcntl(stop, F_SETFL, O_NONBLOCK);
  for (unsigned step = 1;; ++step) {
    char byte = 0;
    if (read(stop, &byte, 1) == 0) _exit(0);
    const int k = static_cast<int>((step * 7919u) % (kKeys / 2)) * 2 + 1;
    const std::vector<uint8_t> record = Record(**table, k);
    px::Status status = (*table)->Insert(record).status();
    if (status.code() == px::StatusCode::kKeyViolation) status = (*table)->Delete(0, record);
    if (status.code() == px::StatusCode::kLocked) continue;  // readers had the table
    if (!status.ok()) {
      std::fprintf(stderr, "%s\n", status.message().c_str());
      _exit(3);
    }
    if (write(acks, "+", 1) != 1) _exit(4);
  }
}

// What a successful dump must show: every untouched key once, no key twice,
// keys in order.
std::string DumpProblems(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // field names
  std::set<std::string> seen;
  std::string previous;
  int untouched = 0;
  while (std::getline(in, line)) {
    const std::string key = line.substr(0, line.find(','));
    if (!seen.insert(key).second) return "key twice: " + key;
    if (key <= previous) return "out of order: " + key;
    previous = key;
    if (key.size() == 5 && (key[4] - '0') % 2 == 0) ++untouched;
  }
  if (untouched != kKeys / 2) return "untouched records: " + std::to_string(untouched);
  return "";
}

TEST(ReadersBesideAWriterTest, DumpsSeeRealStatesAndChecksFindNothing) {
  testsupport::TempDir dir;
  const std::string path = (dir / "labels.db").string();
  CreateTable(path);

  int stop[2];
  int acks[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(acks), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(stop[1]);
    close(acks[0]);
    WriteUntilStopped(path, stop[0], acks[1]);
  }
  close(stop[0]);
  close(acks[1]);
  // The writer must be at work before the readers start.
  char ack = 0;
  ASSERT_EQ(read(acks[0], &ack, 1), 1);

  int dumps = 0;
  int checks = 0;
  int busy = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
    if (round % 2 == 0) {
      const auto run = testsupport::RunPxtool({"dump", path});
      if (run.exit_code == 0) {
        ++dumps;
        EXPECT_EQ(DumpProblems(run.out), "") << "dump " << round;
      } else {
        ++busy;
        EXPECT_NE(run.err.find(kBusy), std::string::npos) << run.err;
      }
    } else {
      const auto run = testsupport::RunPxtool({"check", path});
      if (run.exit_code == 0) {
        ++checks;
      } else {
        ++busy;
        EXPECT_EQ(run.out, "") << "check " << round << " called the table damaged";
        EXPECT_NE(run.err.find(kBusy), std::string::npos) << run.err;
      }
    }
  }
  close(stop[1]);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  int posts = 1;
  while (read(acks[0], &ack, 1) == 1) ++posts;
  close(acks[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer failed";

  // Readers and the writer both got their turns.
  EXPECT_GT(dumps, 0);
  EXPECT_GT(checks, 0);
  EXPECT_GE(posts, (dumps + checks) / 2) << "the readers held the writer up";
  RecordProperty("dumps", dumps);
  RecordProperty("checks", checks);
  RecordProperty("busy", busy);
  RecordProperty("posts", posts);
  std::printf("dumps %d, checks %d, busy %d, posts %d\n", dumps, checks, busy, posts);
}

}  // namespace
