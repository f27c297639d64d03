#pragma once

#include "platform/vcl/GridKey.h"

class QKeyEvent;

// A Qt key event as the grid's rules see it.
GridKey ToGridKey(const QKeyEvent* event);
