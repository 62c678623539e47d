#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <bit>
#include <cstdint>

class QString;

namespace kestavo {

// A picture as the build bakes it (assets/generator/bake_picture.cpp): a
// header of four 32-bit words (kBakedPictureMagic, width, height,
// QImage::Format), then the pixels row by row, top to bottom, one 32-bit
// word each as QImage holds them in RGB32 and ARGB32_Premultiplied. Every
// word is little-endian, whichever machine bakes or reads it.
inline constexpr std::uint32_t kBakedPictureMagic = 0x4349504B;  // "KPIC"
inline constexpr int kBakedPictureHeaderWords = 4;

inline void AppendLittleEndian(QByteArray& bytes, std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.append(char((word >> shift) & 0xFF));
}

inline std::uint32_t ReadLittleEndian(const uchar* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// The baked bytes of an image in RGB32 or ARGB32_Premultiplied.
inline QByteArray BakedBytes(const QImage& image) {
    QByteArray bytes;
    bytes.reserve((kBakedPictureHeaderWords + qsizetype(image.width()) * image.height()) * 4);
    for (const std::uint32_t word : {kBakedPictureMagic, std::uint32_t(image.width()),
                                     std::uint32_t(image.height()), std::uint32_t(image.format())})
        AppendLittleEndian(bytes, word);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) AppendLittleEndian(bytes, row[x]);
    }
    return bytes;
}

// The image of baked bytes, as a machine of the given byte order reads
// them; a null image for anything else. On a little-endian machine the
// image shares bytes that are aligned for it, so they must outlive it (the
// program's resources do); elsewhere it holds the pixels decoded.
QImage ImageFromBakedBytes(QByteArrayView bytes, std::endian reader = std::endian::native);

// The baked picture of that resource path (":/pictures/banner" for
// banner.pixels), at twice its size where the screen's device pixel ratio
// is above 1 and the doubled picture exists.
QImage LoadPicture(const QString& path, qreal devicePixelRatio);

}  // namespace kestavo
