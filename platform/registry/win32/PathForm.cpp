/*
 * Answers that every path is in Windows form, unseen.
 */
#include "platform/registry/PathForm.h"

bool InWindowsForm(const std::string& /*path*/) {
  return true;
}
