#pragma once

#include <cstdint>
#include <string>

namespace px {

// A count, block number or offset inside one of the engine's messages. Short,
// because the messages are built from many of them.
inline std::string N(uint64_t n) { return std::to_string(n); }

}  // namespace px
