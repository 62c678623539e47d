#pragma once

#include <QByteArrayView>
#include <QImage>

class QString;

namespace kestavo {

// A picture as the build bakes it: a 16-byte header of four host-order
// 32-bit words ("KPIC", width, height, QImage::Format) and then the rows of
// 4-byte pixels, top to bottom. Returns a null image for anything else. The
// image shares the bytes where they are aligned for it, so they must outlive
// it; the program's resources do.
QImage ImageFromBakedBytes(QByteArrayView bytes);

// The baked picture of that resource path (":/pictures/banner" for
// banner.pixels), at twice its size where the screen's device pixel ratio
// is above 1 and the doubled picture exists.
QImage LoadPicture(const QString& path, qreal devicePixelRatio);

}  // namespace kestavo
