#ifndef _WIN32

#include "platform/paradox/env/posix/WindowsPathSyntax.h"

#include "platform/paradox/text/CaseFold.h"

namespace px {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

// Splits at every separator and applies "." and "..", keeping the first
// `fixed` components (server and share of a UNC path) out of reach of "..".
void AppendComponents(std::string_view rest, size_t fixed, WindowsPath* out) {
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(start, end - start);
    if (component == "..") {
      if (out->components.size() > fixed) out->components.pop_back();
    } else if (!component.empty() && component != ".") {
      out->components.emplace_back(component);
    }
    start = end + 1;
  }
  out->trailing_separator = !rest.empty() && IsSeparator(rest.back());
  // Windows drops the blanks and dots at the end of a path that does not end
  // in a separator, so "C:\\Profil\\  " names the folder "C:\\Profil".
  if (!out->trailing_separator && out->components.size() > fixed) {
    std::string& last = out->components.back();
    last.erase(last.find_last_not_of(" .") + 1);
    if (last.empty()) {
      out->components.pop_back();
      out->trailing_separator = true;
    }
  }
}

}  // namespace

bool IsWindowsPath(std::string_view path) {
  return StartsWithDrive(path) || (path.size() >= 2 && path[0] == '\\' && IsSeparator(path[1]));
}

std::optional<WindowsPath> ParseWindowsPath(std::string_view path) {
  if (!IsWindowsPath(path)) return std::nullopt;
  WindowsPath parsed;
  if (StartsWithDrive(path)) {
    parsed.root = WindowsPath::Root::kDrive;
    parsed.drive = static_cast<char>(path[0] | 0x20);
    AppendComponents(path.substr(2), 0, &parsed);
    return parsed;
  }
  std::string_view rest = path.substr(2);
  // "\\?\" and "\\.\" pass a path on unchanged; only drives and UNC shares
  // behind them name files.
  if (rest.size() >= 2 && (rest[0] == '?' || rest[0] == '.') && IsSeparator(rest[1])) {
    rest.remove_prefix(2);
    if (StartsWithDrive(rest)) return ParseWindowsPath(rest);
    if (rest.size() < 4 || !EqualsAsciiIgnoreCase(rest.substr(0, 3), "UNC") ||
        !IsSeparator(rest[3])) {
      return std::nullopt;
    }
    rest.remove_prefix(4);
  }
  parsed.root = WindowsPath::Root::kUnc;
  AppendComponents(rest, 2, &parsed);
  if (parsed.components.size() < 2) return std::nullopt;  // a server without a share
  return parsed;
}

}  // namespace px

#endif  // _WIN32
