#pragma once

#include <string>

// Fills the "%s" and "%g" of the table layer's messages. printf-style, so the
// numbers read as the messages have always shown them ("1e+06", "-32768").
std::string FormatName(const char* format, const std::string& name);
std::string FormatRange(double value, const std::string& name, double min, double max);

// "Table2: <message>", or the bare message for a component without a name.
std::string WithComponentName(const std::string& component, const std::string& message);
