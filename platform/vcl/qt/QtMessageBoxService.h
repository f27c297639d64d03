#pragma once

#include "platform/messagebox/MessageBoxService.h"

// A QMessageBox with the icon and the buttons that the flags name. It is
// application modal: while it is open no other window takes input.
class QtMessageBoxService : public MessageBoxService {
 public:
  int Show(const std::string& text, const std::string& caption, int flags) override;
};
