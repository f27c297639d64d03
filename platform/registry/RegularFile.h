#pragma once

#include <memory>
#include <string>

#include "platform/paradox/env/Env.h"
#include "platform/registry/FileIdentity.h"

namespace reg {

// Opens `path` for reading only when it is a regular file. A FIFO, a device
// or a folder in its place is refused at once, before anything could wait
// on it. *file is null (and the result Ok) when there is no such file; a
// symbolic link that points nowhere is an error, since a file written in its
// place would replace the link. *identity describes the file as it was just
// before it was opened, so that a file put in its place meanwhile counts as
// changed, never as the one read.
px::Status OpenRegularFile(px::Env& env, const std::string& path, std::unique_ptr<px::File>* file,
                           FileIdentity* identity);

}  // namespace reg
