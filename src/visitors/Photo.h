#pragma once

#include <QImage>
#include <QSize>

namespace kest {

// A visitor's photo cut to the portrait shape of `box` (centred) and scaled down to fit it:
// the one way the entry panel, the slip window and the printed pass show a photo.
QImage photoForBox(const QImage &photo, const QSize &box);

} // namespace kest
