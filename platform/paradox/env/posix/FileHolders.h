#pragma once

#include <string>

namespace px::posix {

// The two ways a live process shows on Linux that it uses a file. Another
// database engine (under Wine: the program and Wine's server) keeps its lock
// files open and may lock them; one that died left them behind, held by
// nobody.

// Whether a process of this user other than this one has `path` open
// (/proc/<pid>/fd). Processes of other users cannot be looked into. It reads
// the descriptors of every such process: costly on a busy machine.
bool OpenInAnotherProcess(const std::string& path);

// The cheap question before that one: false when nobody at all (another
// process or another descriptor of this one) has `path` open, true when
// someone may have; true also when it cannot tell (a file system without
// leases, a file of another user).
bool MayBeOpenElsewhere(const std::string& path);

// Whether any process holds a POSIX or open-file-description lock on some
// range of `path`, whoever its user.
bool LockedByAnotherProcess(const std::string& path);

}  // namespace px::posix
