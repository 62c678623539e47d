/*
 * Checks that pictures baked into raw pixels come back equal to the files they were made from, and
 * that bytes which do not form a whole picture give a null image. Malformed and tiny pictures are
 * built by hand, with magic, width, height and format ahead of the pixels, and go straight to
 * ImageFromBakedBytes; the real ones come out of the resources. The tests also fix the byte order
 * of the words and when an image may share the memory it is read from.
 */
#include "qt/baked_picture.h"

#include <QByteArray>
#include <QImage>
#include <QResource>
#include <QString>
#include <QTest>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

using kestavo::ImageFromBakedBytes;
using kestavo::LoadPicture;

namespace {

// Baked bytes made by hand: four little-endian header words, then the pixels.
QByteArray Baked(std::initializer_list<std::uint32_t> header, const QByteArray& pixels) {
    QByteArray bytes;
    for (const std::uint32_t word : header) kestavo::AppendLittleEndian(bytes, word);
    return bytes + pixels;
}

constexpr std::uint32_t kMagic = kestavo::kBakedPictureMagic;
constexpr std::uint32_t kRgb32 = QImage::Format_RGB32;

// Two by two pixels, each word distinct, little-endian.
QByteArray TwoByTwo() {
    QByteArray bytes;
    // The top byte of each word is 0xFF because QImage::pixel reports an RGB32 pixel as opaque,
    // which lets the tests compare whole words.
    for (const std::uint32_t word : {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u})
        kestavo::AppendLittleEndian(bytes, word);
    return bytes;
}

QString Source(const char* file) {
    return QStringLiteral(KESTAVO_ASSETS_DIR "/") + QLatin1String(file);
}

}  // namespace

class BakedPictureTest : public QObject {
    Q_OBJECT

  private slots:
    void picturesMatchTheirSources_data();
    void picturesMatchTheirSources();
    void malformedBytesGiveANullImage_data();
    void malformedBytesGiveANullImage();
    void alignedBytesAreSharedAndUnalignedOnesCopied();
    void bakedBytesAreLittleEndian();
    void bigEndianMachinesReadTheSamePictures_data();
    void bigEndianMachinesReadTheSamePictures();
    void missingPicturesAreNull();
};

void BakedPictureTest::picturesMatchTheirSources_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("source");
    QTest::addColumn<qreal>("expectedRatio");
    for (const char* name :
         {"banner", "firm-logo", "firm-logo-pressed", "studio-logo", "studio-logo-pressed"}) {
        const QString resource = QStringLiteral(":/pictures/") + QLatin1String(name);
        const QByteArray file = QByteArray(name) + ".jpg";
        const QByteArray doubled = QByteArray(name) + "@2x.jpg";
        QTest::newRow(file) << resource << qreal(1) << Source(file) << qreal(1);
        QTest::newRow(doubled) << resource << qreal(2) << Source(doubled) << qreal(2);
        // A ratio between 1 and 2 takes the doubled picture, and the image keeps that picture's
        // own ratio of 2, not the 1.5 asked for.
        QTest::newRow(doubled + " at 1.5") << resource << qreal(1.5) << Source(doubled) << qreal(2);
    }
    // The icons come in two sizes of their own, not as a pair.
    QTest::newRow("icon-64.png") << ":/pictures/icon-64" << qreal(1) << Source("icon-64.png")
                                 << qreal(1);
    // There is no double to take here, so a ratio of 2 falls back to the single picture with a
    // ratio of 1.
    QTest::newRow("icon-64.png at 2")
        << ":/pictures/icon-64" << qreal(2) << Source("icon-64.png") << qreal(1);
    QTest::newRow("icon-128.png") << ":/pictures/icon-128" << qreal(1) << Source("icon-128.png")
                                  << qreal(1);
}

void BakedPictureTest::picturesMatchTheirSources() {
    QFETCH(QString, resource);
    QFETCH(qreal, ratio);
    QFETCH(QString, source);
    QFETCH(qreal, expectedRatio);
    const QImage baked = LoadPicture(resource, ratio);
    QImage original(source);
    QVERIFY2(!original.isNull(), qPrintable(source));
    // A decoded file can come in another pixel format, and images of different formats do not
    // compare equal, so it is brought to one of the two formats expected of baked pictures.
    original = original.convertToFormat(
        original.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QCOMPARE(baked.format(), original.format());
    QCOMPARE(baked.size(), original.size());
    QCOMPARE(baked.devicePixelRatio(), expectedRatio);
    original.setDevicePixelRatio(expectedRatio);
    QVERIFY(baked == original);
}

void BakedPictureTest::malformedBytesGiveANullImage_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray pixels = TwoByTwo();
    QTest::newRow("empty") << QByteArray();
    // The header is four words, 16 bytes, so this one lacks its last byte.
    QTest::newRow("header cut short") << Baked({kMagic, 2, 2, kRgb32}, {}).left(15);
    QTest::newRow("other magic") << Baked({0x474E5089, 2, 2, kRgb32}, pixels);
    // 0 by 2 pixels need 0 bytes and 0 are given, so the length agrees and the side itself has to
    // be refused.
    QTest::newRow("zero width") << Baked({kMagic, 0, 2, kRgb32}, {});
    QTest::newRow("zero height") << Baked({kMagic, 2, 0, kRgb32}, {});
    // Sides whose product overflows 32 bits must not pass the size check.
    QTest::newRow("huge sides") << Baked({kMagic, 0x40000000, 0x40000000, kRgb32}, pixels);
    QTest::newRow("side over the limit") << Baked({kMagic, 1u << 15, 1, kRgb32}, pixels);
    QTest::newRow("indexed format") << Baked({kMagic, 2, 2, QImage::Format_Indexed8}, pixels);
    QTest::newRow("format out of range") << Baked({kMagic, 2, 2, 0xFFFFFFFF}, pixels);
    QTest::newRow("pixels cut short") << Baked({kMagic, 2, 2, kRgb32}, pixels.left(15));
    // 20 bytes follow the header where 2 by 2 pixels take 16; the length must match exactly, not
    // merely suffice.
    QTest::newRow("bytes left over") << Baked({kMagic, 2, 2, kRgb32}, pixels + "xxxx");
    QTest::newRow("sides that need more pixels") << Baked({kMagic, 1, 8, kRgb32}, pixels);
}

void BakedPictureTest::malformedBytesGiveANullImage() {
    QFETCH(QByteArray, bytes);
    QVERIFY(ImageFromBakedBytes(bytes).isNull());
}

void BakedPictureTest::alignedBytesAreSharedAndUnalignedOnesCopied() {
    const QByteArray baked = Baked({kMagic, 2, 2, kRgb32}, TwoByTwo());
    // Room to place the bytes at every offset from a word boundary.
    alignas(8) char buffer[64];
    // The picture is 32 bytes long, 16 of header and 16 of pixels, so even at offset 3 it ends
    // well inside the buffer.
    for (int offset = 0; offset < 4; ++offset) {
        std::memcpy(buffer + offset, baked.constData(), std::size_t(baked.size()));
        const QImage image = ImageFromBakedBytes(QByteArrayView(buffer + offset, baked.size()));
        QVERIFY2(!image.isNull(), qPrintable(QString::number(offset)));
        QCOMPARE(image.size(), QSize(2, 2));
        QCOMPARE(image.pixel(0, 0), 0xFF102030u);
        QCOMPARE(image.pixel(1, 0), 0xFF405060u);
        QCOMPARE(image.pixel(0, 1), 0xFF708090u);
        QCOMPARE(image.pixel(1, 1), 0xFFA0B0C0u);
        const bool shared = image.constBits() == reinterpret_cast<uchar*>(buffer + offset + 16);
        // Only at offset 0 do the pixels, 16 bytes in, lie on the four-byte boundary that QImage
        // asks of memory it is to share. At 1, 2 and 3 they have to be copied.
        QCOMPARE(shared, offset == 0);
    }
}

// The words stand in one byte order, whichever machine bakes them.
void BakedPictureTest::bakedBytesAreLittleEndian() {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, 0xFF112233);
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. The pixel 0xFF112233 stands lowest byte first, as 33 22 11 FF.
    const QByteArray expected(
        "KPIC"
        "\x01\0\0\0"
        "\x01\0\0\0"
        "\x04\0\0\0"
        "\x33\x22\x11\xFF",
        20);
    // The fourth word of the expected bytes is written out as 4, which holds only while Qt's
    // enumerator has that value.
    QCOMPARE(QImage::Format_RGB32, 4);
    QCOMPARE(kestavo::BakedBytes(image), expected);
    QCOMPARE(ImageFromBakedBytes(expected).pixel(0, 0), 0xFF112233u);
}

// The pictures this build baked, read as a machine of the other byte order
// reads them (a cross-build), are the pictures themselves.
void BakedPictureTest::bigEndianMachinesReadTheSamePictures_data() {
    QTest::addColumn<QString>("resource");
    for (const char* name : {"banner.pixels", "banner@2x.pixels", "firm-logo.pixels",
                             "studio-logo-pressed@2x.pixels", "icon-64.pixels"})
        QTest::newRow(name) << QStringLiteral(":/pictures/") + QLatin1String(name);
}

void BakedPictureTest::bigEndianMachinesReadTheSamePictures() {
    QFETCH(QString, resource);
    const QResource file(resource);
    QVERIFY(file.isValid());
    const QByteArray bytes = file.uncompressedData();
    const QImage here = ImageFromBakedBytes(bytes, std::endian::native);
    const QImage there = ImageFromBakedBytes(bytes, std::endian::big);
    QVERIFY(!here.isNull());
    // Pixels at another address show that the second reading made its own copy, so the equality
    // below compares two separate images and not one block of memory with itself.
    QVERIFY(there.constBits() != here.constBits());
    QVERIFY(here == there);
}

void BakedPictureTest::missingPicturesAreNull() {
    QVERIFY(LoadPicture(QStringLiteral(":/pictures/none"), 1).isNull());
    // At this ratio neither a double nor the single picture is there to fall back on.
    QVERIFY(LoadPicture(QStringLiteral(":/pictures/none"), 2).isNull());
    QVERIFY(LoadPicture(QStringLiteral("/nonexistent/banner"), 1).isNull());
}

// QImage works without a GUI application, unlike QPixmap, so the tests need no display.
QTEST_GUILESS_MAIN(BakedPictureTest)
#include "baked_picture_test.moc"
