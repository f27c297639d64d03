#pragma once

#include <string>

namespace px {

// The operating system's error numbers in German words, for the brackets of
// a message ("… darf nicht geschrieben werden (Zugriff verweigert)."): the
// C library's own texts are English. A number without a text of its own
// reads "Systemfehler N".
std::string SystemErrorText(int error_number);

}  // namespace px
