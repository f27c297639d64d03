#pragma once

namespace px {

// The words for the error numbers that only this system's C library knows
// (each system defines it in its own folder); null for any other number.
const char* OwnSystemErrorText(int error_number);

}  // namespace px
