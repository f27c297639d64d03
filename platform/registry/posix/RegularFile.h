#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/registry/RegistryBackend.h"

namespace reg {

// Opens `path` for reading only when it is a regular file. A FIFO, a device
// or a folder in its place is refused at once, before anything could wait
// on it. *fd is -1 (and the result Ok) when there is no such file; a
// symbolic link that points nowhere is an error, since a file written in its
// place would replace the link. *info describes the opened file.
RegResult OpenRegularFile(const std::string& path, int* fd, struct stat* info);

}  // namespace reg
