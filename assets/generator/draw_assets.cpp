// Draws the program's pictures: the banner, the firm's logo (also the icon)
// and the studio's logo, each in its normal and pressed colours, at one and
// two times their size. Run it with the assets folder as its argument to
// redraw the committed files.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

using Draw = std::function<void(QPainter&, const QSizeF&)>;

// Drawing code works in the units of `size` whatever the scale: the painter is scaled, not the
// drawing. The banner at scale 2 becomes a 660 x 80 image, yet draw still sees 330 x 40. The fill
// has to come first, because a new QImage holds uninitialised pixels.
QImage Render(QSize size, qreal scale, const QColor& background, const Draw& draw) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    draw(painter, QSizeF(size));
    return image;
}

// Moves each channel two thirds of the way to 255, in whole numbers, and keeps the alpha. The
// tile's #0b5563 (11, 85, 99) becomes (173, 198, 203); white stays white.
QColor Paler(const QColor& colour) {
    return QColor((colour.red() + 2 * 255) / 3, (colour.green() + 2 * 255) / 3,
                  (colour.blue() + 2 * 255) / 3, colour.alpha());
}

// The firm's monogram: a rounded tile with a bold "M" stroke and a rising dot.
struct FirmColours {
    QColor tile, stroke, dot;
};

// Every measure is a fraction of the box's width, so the box must be square to keep the shape. The
// painter is left without a pen and with the dot's brush, so a caller that draws text next must
// set a pen.
void DrawMonogram(QPainter& painter, const QRectF& box, const FirmColours& colours) {
    const qreal s = box.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.tile);
    painter.drawRoundedRect(box, s * 0.18, s * 0.18);
    QPainterPath m;
    m.moveTo(box.left() + s * 0.20, box.top() + s * 0.78);
    m.lineTo(box.left() + s * 0.20, box.top() + s * 0.26);
    m.lineTo(box.left() + s * 0.50, box.top() + s * 0.58);
    m.lineTo(box.left() + s * 0.80, box.top() + s * 0.26);
    m.lineTo(box.left() + s * 0.80, box.top() + s * 0.78);
    QPen pen(colours.stroke, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // strokePath takes its own pen and leaves the painter's unset, so the dot below gets no
    // outline. The dot is painted last and sits in the notch of the M.
    painter.strokePath(m, pen);
    painter.setBrush(colours.dot);
    painter.drawEllipse(QPointF(box.left() + s * 0.50, box.top() + s * 0.24), s * 0.08, s * 0.08);
}

const FirmColours kFirm{QColor("#0b5563"), QColor("#ffffff"), QColor("#f2a541")};
// Derived from kFirm, which must stay defined above it: constants of one file are initialised in
// the order they are written.
const FirmColours kFirmPressed{Paler(kFirm.tile), Paler(kFirm.stroke), Paler(kFirm.dot)};

void DrawFirmLogo(QPainter& painter, const QSizeF& size, const FirmColours& colours) {
    DrawMonogram(painter, QRectF(2, 2, size.height() - 4, size.height() - 4), colours);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colours.tile);
    // The name is squeezed sideways to fit beside the tile.
    const QString name = QStringLiteral("Morvessa");
    // For the 70 x 28 logo the tile spans 2 to 26, and the room runs from 29 to 69, 40 wide.
    const QRectF room(size.height() + 1, 0, size.width() - size.height() - 2, size.height());
    // Never above 1, so a short name is centred and not stretched. A name 60 wide in a room of 40
    // gives 2/3.
    const qreal squeeze = std::min(1.0, room.width() / QFontMetricsF(font).horizontalAdvance(name));
    painter.save();
    // The move comes before the scaling, so that the room's left edge is not squeezed as well.
    painter.translate(room.left(), 0);
    painter.scale(squeeze, 1);
    // The rectangle is widened by the same factor that the painter narrows it by: 40 / (2/3) = 60
    // units, which land on 40 again.
    painter.drawText(QRectF(0, 0, room.width() / squeeze, room.height()), Qt::AlignCenter, name);
    painter.restore();
}

// The studio's logo: a ring with a "T" made of two bars.
struct StudioColours {
    QColor ring, bar;
};

// Takes the size to be square, since only the width is read. Both bars start at 0.24 and are
// centred on 0.50, so that they overlap into one T.
void DrawStudioLogo(QPainter& painter, const QSizeF& size, const StudioColours& colours) {
    const qreal s = size.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.ring);
    painter.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    painter.setBrush(colours.bar);
    painter.drawRoundedRect(QRectF(s * 0.22, s * 0.24, s * 0.56, s * 0.14), s * 0.05, s * 0.05);
    painter.drawRoundedRect(QRectF(s * 0.43, s * 0.24, s * 0.14, s * 0.54), s * 0.05, s * 0.05);
}

void DrawBanner(QPainter& painter, const QSizeF& size) {
    QLinearGradient wash(0, 0, size.width(), 0);
    wash.setColorAt(0, QColor("#fbf8ef"));
    wash.setColorAt(1, QColor("#e4eaf7"));
    painter.fillRect(QRectF(QPointF(0, 0), size), wash);
    DrawMonogram(painter, QRectF(8, 6, 28, 28), kFirm);
    QFont name("DejaVu Serif");
    name.setPixelSize(24);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(QColor("#1d2b64"));
    painter.drawText(QRectF(44, 0, 160, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Kestavo"));
    QFont tagline("DejaVu Sans");
    tagline.setPixelSize(10);
    painter.setFont(tagline);
    painter.setPen(QColor("#55607a"));
    // The right edge lies at 150 + (width - 160), which is 10 short of the banner's edge: 320 of
    // 330.
    painter.drawText(QRectF(150, 0, size.width() - 160, size.height()),
                     Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("marks into grades"));
    painter.fillRect(QRectF(44, 31, 104, 2), QColor("#f2a541"));
}

// A 64 x 64 icon in 256 colours, written as a classic 8-bit .ico with an
// AND mask for the transparent corners.
bool WriteIco(const QImage& source, const QString& path) {
    // Two forms of the picture are needed: the indexed one gives the colour bytes, while this one
    // keeps the full alpha from which the mask is made.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    const QImage indexed = argb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const int w = argb.width(), h = argb.height();
    // Mask rows hold one bit per pixel and are padded to whole 4-byte words: 64 pixels take (95 /
    // 32) * 4 = 8 bytes.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray data;
    // The .ico format is little-endian, so the low byte goes first; u32 builds on this with the
    // low half first.
    const auto u16 = [&data](int v) { data.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    const auto u32 = [&u16](int v) { u16(v & 0xffff), u16((v >> 16) & 0xffff); };
    // Header, palette, pixels and mask: 40 + 1024 + 4096 + 512 = 5672 bytes at 64 x 64. Pixel rows
    // are written without padding, which fits the format only when the width is a multiple of 4.
    const int imageBytes = 40 + 256 * 4 + w * h + maskStride * h;
    u16(0), u16(1), u16(1);  // icon directory, one image
    data.append(char(w)).append(char(h)).append('\0').append('\0');
    u16(1), u16(8), u32(imageBytes), u32(6 + 16);  // planes, bits, size, offset
    // The height is given doubled, 128 for 64 rows, because the format counts the colour rows and
    // the mask rows together.
    u32(40), u32(w), u32(2 * h), u16(1), u16(8), u32(0), u32(w * h + maskStride * h);
    u32(0), u32(0), u32(256), u32(0);
    // The header promises 256 colours, so unused entries are filled with zeros; otherwise the
    // pixels would start at the wrong offset. Each entry is blue, green, red and a zero.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < indexed.colorCount() ? indexed.color(i) : 0;
        data.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    }
    // Bitmap rows are stored from the bottom up, here and in the mask below.
    for (int y = h - 1; y >= 0; --y)
        data.append(reinterpret_cast<const char*>(indexed.constScanLine(y)), w);
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        // A set bit means transparent, and the leftmost pixel is the highest bit: x = 10 sets 0x20
        // in byte 1. Alpha is cut at 128, as the mask knows no half-transparency.
        for (int x = 0; x < w; ++x)
            if (qAlpha(argb.pixel(x, y)) < 128) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        data.append(row);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The macOS bundle icon: an .icns holding PNG images at the usual sizes.
bool WriteIcns(const std::function<QImage(int)>& render, const QString& path) {
    const std::pair<const char*, int> entries[] = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                                   {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
    QByteArray body;
    // Unlike the .ico, this format is big-endian, so the highest byte goes first.
    const auto u32 = [](QByteArray& out, quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xff));
    };
    for (const auto& [type, size] : entries) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Each size is drawn afresh instead of scaled from another. A failure here returns before
        // the output file is opened.
        if (!render(size).save(&buffer, "PNG")) return false;
        body.append(type, 4);
        // A length in this format includes its own 8 bytes of type and length: a PNG of 1000 bytes
        // is entered as 1008. The file's header below counts the same way.
        u32(body, quint32(png.size() + 8));
        body.append(png);
    }
    QByteArray data("icns", 4);
    u32(data, quint32(body.size() + 8));
    data.append(body);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ASSETS_DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + '/';
    bool ok = true;
    // A failed write is reported and remembered, and the remaining pictures are still drawn. JPEG
    // holds no alpha, hence the opaque format; the file type follows from the name's ending.
    const auto save = [&](const QImage& image, const QString& name) {
        const bool jpeg = name.endsWith(".jpg");
        const QImage out = jpeg ? image.convertToFormat(QImage::Format_RGB32) : image;
        if (!out.save(dir + name, nullptr, jpeg ? 95 : -1)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(dir + name));
            ok = false;
        }
    };
    const auto both = [&](QSize size, const QColor& background, const Draw& draw,
                          const QString& stem, const QString& ext) {
        save(Render(size, 1, background, draw), stem + '.' + ext);
        save(Render(size, 2, background, draw), stem + "@2x." + ext);
    };
    const QColor white(Qt::white);
    both({330, 40}, white, DrawBanner, "banner", "jpg");
    both(
        {70, 28}, white, [](QPainter& p, const QSizeF& s) { DrawFirmLogo(p, s, kFirm); },
        "firm-logo", "jpg");
    both(
        {70, 28}, white, [](QPainter& p, const QSizeF& s) { DrawFirmLogo(p, s, kFirmPressed); },
        "firm-logo-pressed", "jpg");
    both(
        {28, 28}, white,
        [](QPainter& p, const QSizeF& s) {
            DrawStudioLogo(p, s, {QColor("#7a1f3d"), QColor("#ffd166")});
        },
        "studio-logo", "jpg");
    both(
        {28, 28}, white,
        [](QPainter& p, const QSizeF& s) {
            DrawStudioLogo(p, s, {QColor("#1b7f5b"), QColor("#e8f1ff")});
        },
        "studio-logo-pressed", "jpg");

    const auto icon = [](QPainter& p, const QSizeF& s) {
        DrawMonogram(p, QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1), kFirm);
    };
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        save(Render({size, size}, 1, Qt::transparent, icon), QString("icon-%1.png").arg(size));
    // The call stands before `&& ok`, so that an earlier failure does not skip this file; the
    // .icns below is handled alike.
    ok = WriteIco(Render({64, 64}, 1, Qt::transparent, icon), dir + "kestavo.ico") && ok;
    ok = WriteIcns(
             [&](int size) {
                 return Render({size, size}, 1, Qt::transparent, icon);
             },
             dir + "kestavo.icns") &&
         ok;
    return ok ? 0 : 1;
}
