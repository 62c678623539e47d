#include "qt/baked_picture.h"

#include <QResource>
#include <QString>

#include <cstdint>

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

QImage ImageFromBakedBytes(QByteArrayView bytes, std::endian reader) {
    if (bytes.size() < kHeaderBytes) return {};
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const std::uint32_t magic = ReadLittleEndian(data);
    const std::uint32_t width = ReadLittleEndian(data + 4);
    const std::uint32_t height = ReadLittleEndian(data + 8);
    const std::uint32_t format = ReadLittleEndian(data + 12);
    if (magic != kBakedPictureMagic || width == 0 || height == 0 || width > kLargestSide ||
        height > kLargestSide)
        return {};
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return {};
    // Both sides are at most 2^14, so the product fits in 64 bits.
    const qsizetype rowBytes = qsizetype(width) * 4;
    if (bytes.size() - kHeaderBytes != rowBytes * qsizetype(height)) return {};

    const uchar* pixels = data + kHeaderBytes;
    const auto imageFormat = static_cast<QImage::Format>(format);
    const bool aligned = reinterpret_cast<std::uintptr_t>(pixels) % alignof(std::uint32_t) == 0;
    if (reader == std::endian::little && aligned)
        return QImage(pixels, int(width), int(height), rowBytes, imageFormat);

    // QImage reads whole 32-bit words of its own byte order: other bytes are
    // decoded into an image of its own, once.
    QImage copy(int(width), int(height), imageFormat);
    if (copy.isNull()) return {};
    for (int y = 0; y < copy.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(copy.scanLine(y));
        const uchar* source = pixels + y * rowBytes;
        for (int x = 0; x < copy.width(); ++x) row[x] = ReadLittleEndian(source + 4 * x);
    }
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
