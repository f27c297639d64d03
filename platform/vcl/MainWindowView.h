#pragma once

#include <string>

// What the main window's rules change on the screen, beyond the grids: the
// label under the target grid that names the target table, its hint, and
// the import button. Each back end's main window implements it.
class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  // The caption and the hint (tooltip) of LabelUDB2Name.
  virtual void SetTargetCaption(const std::string& text) = 0;
  virtual void SetTargetHint(const std::string& text) = 0;
  // Whether BitBtn1, the import button, can be pressed.
  virtual void SetImportEnabled(bool enabled) = 0;
};
