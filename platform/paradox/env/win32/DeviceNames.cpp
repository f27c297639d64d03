#include "platform/paradox/env/win32/DeviceNames.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/text/CaseFold.h"

namespace px::win32 {
bool IsDeviceName(const std::string& path) {
  const std::string name = AsciiUpperCase(BaseName(path));
  if (name == "CONIN$" || name == "CONOUT$") return true;
  // Windows looks at the name up to its first dot or colon, without the
  // spaces before them.
  std::string_view stem(name);
  stem = stem.substr(0, stem.find_first_of(".:"));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace px::win32
