#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/RegistryBackend.h"
#include "platform/registry/WineRegFile.h"

namespace reg {

// Hands a stored value out as RegistryBackend::QueryValue promises: text
// types as UTF-8 (the POSIX counterpart of the narrow API's code page) with
// their NULs, other types as stored; kInvalidValue with the size needed when
// `data` is too small; only *type and *size when `data` is null.
px::Status HandOutValue(const WineRegValue& value, const std::string& name, uint32_t* type,
                        uint8_t* data, uint32_t* size);

}  // namespace reg
