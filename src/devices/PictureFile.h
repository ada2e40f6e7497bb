#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace kest {

// A visitor's picture read from a file (JPEG, BMP, GIF or PNG), turned upright as the camera
// recorded it, and scaled down once, while it is read, to what the screen and the printed pass
// need: a 24-megapixel photo is never held at full size.
class PictureFile
{
public:
    // The largest picture kept: enough for the photo box of a slip printed at 300 dpi.
    static constexpr QSize kLargest{960, 1280};

    // The picture, or a null image when the file cannot be read as one.
    static QImage load(const QString &path);

    // The filter of the file dialog that picks one.
    static QString dialogFilter();
};

} // namespace kest
