#pragma once

#include <QByteArrayView>
#include <QImage>

#include <cstdint>

class QString;

namespace kestavo {

// A picture as the build bakes it (assets/generator/bake_picture.cpp): a
// header of four host-order 32-bit words (kBakedPictureMagic, width,
// height, QImage::Format) and then the rows of 4-byte pixels, top to bottom.
inline constexpr std::uint32_t kBakedPictureMagic = 0x4349504B;  // "KPIC" in host order
inline constexpr int kBakedPictureHeaderWords = 4;

// The image of baked bytes; a null image for anything else. The
// image shares the bytes where they are aligned for it, so they must outlive
// it; the program's resources do.
QImage ImageFromBakedBytes(QByteArrayView bytes);

// The baked picture of that resource path (":/pictures/banner" for
// banner.pixels), at twice its size where the screen's device pixel ratio
// is above 1 and the doubled picture exists.
QImage LoadPicture(const QString& path, qreal devicePixelRatio);

}  // namespace kestavo
