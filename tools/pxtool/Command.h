#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace px {
class Status;
class Table;
}

namespace pxtool {

// Exit codes of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A subcommand: `pxtool NAME ARGS...`. A new one is a new file with its Run
// function plus one line in Commands.cpp.
struct Command {
  const char* name;
  const char* usage;    // arguments, for the help text
  const char* summary;  // one line, German
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

const std::vector<Command>& Commands();

// Opens the table a subcommand works on; on failure says why on `err` and
// returns null (the subcommand then exits with kExitFailure), and the
// failure in `*failure` when given.
std::unique_ptr<px::Table> OpenTable(const std::string& path, const std::string& password,
                                     bool writable, std::ostream& err,
                                     px::Status* failure = nullptr);

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunRecover(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunCreate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunInsert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunDelete(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pxtool
