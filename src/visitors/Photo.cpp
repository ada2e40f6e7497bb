/*
 * Crops the photo, centred, to the box's aspect ratio and scales it down only when wider than the
 * box. A null photo or an empty box gives a null image.
 */
#include "visitors/Photo.h"

#include <QRect>

namespace kest {

QImage photoForBox(const QImage &photo, const QSize &box)
{
    if (photo.isNull() || box.isEmpty())
        return {};
    const qreal aspect = qreal(box.width()) / box.height();
    QRectF crop(QPointF(0, 0), QSizeF(photo.size()));
    // Example: a 400x300 photo for a 100x150 box (aspect 0.667) is relatively wider, so the crop
    // becomes 200x300, moved to x 100..300.
    if (crop.width() / crop.height() > aspect)
        crop.setWidth(crop.height() * aspect);
    else
        crop.setHeight(crop.width() / aspect);
    crop.moveCenter(QRectF(QPointF(0, 0), QSizeF(photo.size())).center());
    const QImage picture = photo.copy(crop.toRect());
    if (picture.width() <= box.width())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace kest
