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
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'g') && next != texts.end()) {
      out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string G(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string FormatName(const char* format, const std::string& name) {
  return Substitute(format, {name});
}

std::string FormatRange(double value, const std::string& name, double min, double max) {
  return Substitute(dbmsg::kFieldRange, {G(value), name, G(min), G(max)});
}

std::string WithComponentName(const std::string& component, const std::string& message) {
  return component.empty() ? message : component + ": " + message;
}
