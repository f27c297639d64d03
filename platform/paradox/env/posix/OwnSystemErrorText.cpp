/*
 * Supplies the texts for two POSIX error numbers that the shared table lacks, as literals the
 * caller never frees.
 */
#include "platform/paradox/env/OwnSystemErrorText.h"

#include <cerrno>

namespace px {

const char* OwnSystemErrorText(int error_number) {
  switch (error_number) {
    case EDQUOT:
      return "Speicherkontingent überschritten";
    case ESTALE:
      return "Veraltete Dateikennung eines Netzlaufwerks";
    default:
      return nullptr;
  }
}

}  // namespace px
