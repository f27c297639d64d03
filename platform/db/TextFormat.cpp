#include "platform/db/TextFormat.h"

#include <cstdio>
#include <initializer_list>

#include "platform/db/Messages.h"

namespace {

// Replaces the %s/%g placeholders of `format`, in order, with ready texts.
// Texts are inserted verbatim, so a field name holding '%' stays as it is.
std::string Substitute(const char* format, std::initializer_list<std::string> texts) {
  std::string out;
  auto next = texts.begin();
  for (const char* at = format; *at != '\0'; ++at) {
    if (at[0] == '%' && (at[1] == 's' || at[1] == 'g') && next != texts.end()) {
      out += *next++;
      ++at;
    } else {
      out += *at;
    }
  }
  return out;
}

// A number of the range message as printf's "%g" writes it.
std::string RangeNumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string FormatName(const char* format, const std::string& name) {
  return Substitute(format, {name});
}

std::string FormatRange(double value, const std::string& name, double min, double max) {
  return Substitute(dbmsg::kFieldRange,
                    {RangeNumberText(value), name, RangeNumberText(min), RangeNumberText(max)});
}

std::string WithComponentName(const std::string& component, const std::string& message) {
  return component.empty() ? message : component + ": " + message;
}
