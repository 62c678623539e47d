#include "ui/baked_picture.h"

#include <QResource>
#include <QString>

#include <cstdint>
#include <cstring>

namespace kestavo {
namespace {

constexpr qsizetype kHeaderBytes = kBakedPictureHeaderWords * sizeof(std::uint32_t);
constexpr std::uint32_t kLargestSide = 1u << 14;  // far above any picture of the window

QImage FromResource(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid()) return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return ImageFromBakedBytes(QByteArrayView(resource.data(), resource.size()));
    // The image must own pixels inflated just for it.
    const QByteArray inflated = resource.uncompressedData();
    return ImageFromBakedBytes(inflated).copy();
}

}  // namespace

QImage ImageFromBakedBytes(QByteArrayView bytes) {
    if (bytes.size() < kHeaderBytes) return {};
    std::uint32_t header[kBakedPictureHeaderWords];
    std::memcpy(header, bytes.data(), sizeof header);
    const auto [magic, width, height, format] = header;
    if (magic != kBakedPictureMagic || width == 0 || height == 0 || width > kLargestSide ||
        height > kLargestSide)
        return {};
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return {};
    // Both sides are at most 2^14, so the product fits in 64 bits.
    const qsizetype rowBytes = qsizetype(width) * 4;
    if (bytes.size() - kHeaderBytes != rowBytes * qsizetype(height)) return {};

    const auto* pixels = reinterpret_cast<const uchar*>(bytes.data()) + kHeaderBytes;
    const auto imageFormat = static_cast<QImage::Format>(format);
    if (reinterpret_cast<std::uintptr_t>(pixels) % alignof(std::uint32_t) == 0)
        return QImage(pixels, int(width), int(height), rowBytes, imageFormat);

    // QImage reads whole 32-bit words; bytes not aligned for that are copied
    // once, row by row.
    QImage copy(int(width), int(height), imageFormat);
    if (copy.isNull()) return {};
    for (int y = 0; y < copy.height(); ++y)
        std::memcpy(copy.scanLine(y), pixels + y * rowBytes, std::size_t(rowBytes));
    return copy;
}

QImage LoadPicture(const QString& path, qreal devicePixelRatio) {
    if (devicePixelRatio > 1) {
        QImage doubled = FromResource(path + QStringLiteral("@2x.pixels"));
        if (!doubled.isNull()) {
            doubled.setDevicePixelRatio(2);
            return doubled;
        }
    }
    return FromResource(path + QStringLiteral(".pixels"));
}

}  // namespace kestavo
