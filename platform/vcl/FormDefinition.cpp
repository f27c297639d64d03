/*
 * Finds a control by exact, case-sensitive name; the first match in order wins.
 */
#include "platform/vcl/FormDefinition.h"

const ControlDefinition* FormDefinition::Find(std::string_view control_name) const {
  for (const ControlDefinition& control : controls) {
    if (control.name == control_name) return &control;
  }
  return nullptr;
}
