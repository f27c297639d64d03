#pragma once

#include "platform/paradox/env/Env.h"

namespace reg {

// What a file was when it was read: which file, how many names it has, its
// size and its times. A new version may only be renamed over a file that
// still is what was read; Wine's server, for one, puts a new user.reg in
// place when a Windows program ends.
struct FileIdentity {
  bool exists = false;
  px::FileInfo info;

  static FileIdentity Missing() { return FileIdentity(); }
  static FileIdentity Of(const px::FileInfo& info) { return FileIdentity{true, info}; }

  // The file as `now` describes it is still the one read.
  bool Unchanged(const px::FileInfo& now) const {
    return exists && info.volume == now.volume && info.file_id == now.file_id &&
           info.size == now.size && info.modified == now.modified && info.changed == now.changed;
  }
};

}  // namespace reg
