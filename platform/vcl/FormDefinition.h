#pragma once

#include <span>
#include <string_view>

#include "platform/vcl/GridOptions.h"
#include "platform/vcl/ShowCommand.h"

// A window's form as data, free of any toolkit: both back ends build their
// controls from it. Positions and sizes are pixels of the client area at 96
// dpi; a back end scales them to the screen's resolution.

enum class ControlKind { kLabel, kDBGrid, kBitBtn };

// A grid's one column and its options.
struct GridColumnDefinition {
  std::string_view field_name;
  std::string_view title;
  int width = 64;  // pixels, the grid line beside it not counted
  TDBGridOptions options = kDefaultDBGridOptions;
};

struct ControlDefinition {
  std::string_view name;
  ControlKind kind = ControlKind::kLabel;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string_view caption;
  // Position in the tab order; -1 for a control that takes no focus.
  int tab_order = -1;
  bool enabled = true;
  std::string_view hint;
  bool show_hint = false;
  // A label's width (and, with word wrap, its height) follows its caption.
  bool auto_size = false;
  bool word_wrap = false;
  // The button's glyph strip: a resource name, empty for none.
  std::string_view glyph;
  // Only for kDBGrid.
  GridColumnDefinition column;
};

struct FormDefinition {
  std::string_view name;
  std::string_view caption;
  int client_width = 0;
  int client_height = 0;
  // The form font: family and height in pixels at 96 dpi (8 pt).
  std::string_view font_name;
  int font_height = 0;
  TPosition position = poScreenCenter;
  // Single border that cannot be dragged, with minimise and maximise buttons.
  bool single_border = true;
  // In the order the form creates them, which is also their stacking order.
  std::span<const ControlDefinition> controls;

  // The control called `control_name`; null if the form has none.
  const ControlDefinition* Find(std::string_view control_name) const;
};
