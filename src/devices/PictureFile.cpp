/*
 * Reads an image file with the orientation the file records applied and, when its size is beyond
 * kLargest, has the reader scale it down while decoding, keeping the aspect ratio. An empty path,
 * an unreadable file, an empty size or a failed decode gives a null image. dialogFilter gives the
 * translatable filter for picking such a file.
 */
#include "devices/PictureFile.h"

#include <QCoreApplication>
#include <QImageReader>

namespace kest {

QImage PictureFile::load(const QString &path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return {};
    // Turned a quarter, the picture's width and height swap: the bound is tried both ways.
    const QSize bound = size.width() > size.height() ? kLargest.transposed() : kLargest;
    if (size.width() > bound.width() || size.height() > bound.height())
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    return picture;
}

QString PictureFile::dialogFilter()
{
    return QCoreApplication::translate("kest::PictureFile",
                                       "JPG Files (*.jpg *.jpeg);;BMP Image (*.bmp);;"
                                       "GIF Image (*.gif);;PNG Image (*.png)");
}

} // namespace kest
