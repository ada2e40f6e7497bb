#pragma once

#include <QImage>

namespace kest {

// The desk's emblem (a gate under an arch), drawn at any size for the heading strip, the
// splash window, the window icon and the printed pass.
QImage logoImage(int size);

} // namespace kest
