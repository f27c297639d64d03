/*
 * Answers TRegistry from memory: OpenKey hands out handles counting up from 1, QueryValue looks
 * names up in one shared map, and CloseKey retires the handle. Values belong to no key, so every
 * open handle sees the same ones. The failure flags are read at each call, so a test can switch
 * them between two calls.
 */
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/RegistryBackend.h"

namespace regtest {

// A registry whose values and failures a test sets, and which records what
// TRegistry asked of it.
class ScriptedBackend : public reg::RegistryBackend {
 public:
  struct Value {
    uint32_t type;
    std::string data;
  };

  std::map<std::string, Value> values;
  bool fail_open = false;
  bool fail_size_query = false;
  bool fail_data_query = false;

  std::vector<std::string> opened_paths;
  std::set<reg::KeyHandle> open_handles;
  int data_queries = 0;

  px::Status OpenKey(reg::RootKey, const std::string& path, bool, reg::KeyHandle* key) override {
    if (fail_open) return px::Status(px::StatusCode::kReadOnly, "gesperrt");
    opened_paths.push_back(path);
    *key = next_handle_++;
    open_handles.insert(*key);
    return px::Status::Ok();
  }

  px::Status QueryValue(reg::KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override {
    if (!open_handles.count(key)) return px::Status(px::StatusCode::kInvalidValue, "zu");
    // Counted before the lookup and the scripted failure, so a data query that fails there still
    // counts.
    if (data != nullptr) ++data_queries;
    const auto value = values.find(name);
    if (value == values.end()) return px::Status(px::StatusCode::kFileNotFound, "fehlt");
    // A null buffer marks the size query, so a test can let the size succeed and fail just the
    // read that follows it.
    if (data == nullptr ? fail_size_query : fail_data_query) {
      return px::Status(px::StatusCode::kIoError, "gestört");
    }
    const uint32_t needed = static_cast<uint32_t>(value->second.data.size());
    *type = value->second.type;
    if (data != nullptr && *size < needed) {
      *size = needed;
      return px::Status(px::StatusCode::kInvalidValue, "zu klein");
    }
    if (data != nullptr) std::memcpy(data, value->second.data.data(), needed);
    *size = needed;
    return px::Status::Ok();
  }

  void CloseKey(reg::KeyHandle key) override {
    open_handles.erase(key);
    if (closed != nullptr) closed->push_back(key);
  }

  // Outlives the back end, which TRegistry owns.
  std::vector<reg::KeyHandle>* closed = nullptr;

 private:
  reg::KeyHandle next_handle_ = 1;
};

}  // namespace regtest
