/*
 * Opens a table for the commands and turns a failed open into a message on `err` and a null
 * pointer.
 */
#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/Table.h"
#include "tools/pxtool/Command.h"

namespace pxtool {

std::unique_ptr<px::Table> OpenTable(const std::string& path, const std::string& password,
                                     bool writable, std::ostream& err, px::Status* failure) {
  px::OpenOptions options;
  options.read_only = !writable;
  options.password = password;
  auto opened = px::Table::Open(*px::Env::Default(), path, options);
  if (!opened.ok()) {
    err << "pxtool: " << opened.status().message() << "\n";
    // Written on failure alone; after a successful open the caller's status is as it was.
    if (failure != nullptr) *failure = opened.status();
    return nullptr;
  }
  return std::move(opened).value();
}

}  // namespace pxtool
