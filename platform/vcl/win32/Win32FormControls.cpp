/*
 * Turns a form definition into live Win32 controls and finds them again by name. The constructor
 * creates one entry per definition, so controls_[i] belongs to definition.controls[i], and hands
 * the form a tab order of raw pointers to controls that stay owned here. Lookup relies on that
 * index match and on the definition outliving this object, since only a reference to it is kept.
 */
#include "platform/vcl/win32/Win32FormControls.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/vcl/win32/Win32Form.h"

namespace win32ui {
namespace {

std::unique_ptr<Win32Control> CreateControl(Win32Form& form, const ControlDefinition& control) {
  switch (control.kind) {
    case ControlKind::kLabel:
      return std::make_unique<Win32Label>(form, control);
    case ControlKind::kDBGrid:
      return std::make_unique<Win32Grid>(form, control);
    case ControlKind::kBitBtn:
      return std::make_unique<Win32GlyphButton>(form, control);
  }
  return nullptr;
}

}  // namespace

Win32FormControls::Win32FormControls(Win32Form& form, const FormDefinition& definition)
    : definition_(definition) {
  std::vector<std::pair<int, Win32Control*>> tab_order;
  for (const ControlDefinition& control : definition.controls) {
    controls_.push_back(CreateControl(form, control));
    // A negative tab_order keeps a control out of the Tab walk: A, B and C with 2, -1 and 0 give
    // C, A.
    if (control.tab_order >= 0) tab_order.emplace_back(control.tab_order, controls_.back().get());
  }
  std::sort(tab_order.begin(), tab_order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Win32Control*> order;
  for (const auto& entry : tab_order) order.push_back(entry.second);
  form.SetTabOrder(std::move(order));
}

// The first match wins if a name occurs twice. An unknown name throws logic_error; the right name
// with the wrong kind throws std::bad_cast in the getters below.
Win32Control& Win32FormControls::Named(std::string_view name) const {
  for (size_t i = 0; i < definition_.controls.size(); ++i) {
    if (definition_.controls[i].name == name) return *controls_[i];
  }
  throw std::logic_error("Das Formular hat kein Element '" + std::string(name) + "'.");
}

Win32Label& Win32FormControls::Label(std::string_view name) const {
  return dynamic_cast<Win32Label&>(Named(name));
}

Win32Grid& Win32FormControls::Grid(std::string_view name) const {
  return dynamic_cast<Win32Grid&>(Named(name));
}

Win32GlyphButton& Win32FormControls::Button(std::string_view name) const {
  return dynamic_cast<Win32GlyphButton&>(Named(name));
}

}  // namespace win32ui
