/*
 * Halves the leftover space per axis: 1920 minus 800 gives 560; oversized windows get 0.
 */
#include "platform/vcl/ShowCommand.h"

#include <algorithm>

ScreenPoint CentredPosition(int screen_width, int screen_height, int outer_width,
                            int outer_height) {
  return {std::max(0, (screen_width - outer_width) / 2),
          std::max(0, (screen_height - outer_height) / 2)};
}
