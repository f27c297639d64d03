#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/vcl/FormDefinition.h"
#include "platform/vcl/win32/Win32GlyphButton.h"
#include "platform/vcl/win32/Win32Grid.h"
#include "platform/vcl/win32/Win32Label.h"

namespace win32ui {

class Win32Form;

// The controls of a form definition on a Win32 form, created in the
// definition's order (which is also their stacking order), with the
// definition's tab order; reached by name.
class Win32FormControls {
 public:
  Win32FormControls(Win32Form& form, const FormDefinition& definition);

  // The control of that name and kind; the definition must have it.
  Win32Label& Label(std::string_view name) const;
  Win32Grid& Grid(std::string_view name) const;
  Win32GlyphButton& Button(std::string_view name) const;

 private:
  Win32Control& Named(std::string_view name) const;

  const FormDefinition& definition_;
  std::vector<std::unique_ptr<Win32Control>> controls_;
};

}  // namespace win32ui
