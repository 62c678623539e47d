// Turns a committed picture into the program's ready-to-draw form: the
// pixels as the window paints them, so that the program decodes no JPEG or
// PNG and loads no image plugin when it starts. The layout of the output is
// the one qt/baked_picture.h describes and reads.
//
// usage: bake_picture INPUT OUTPUT
#include "qt/baked_picture.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bake_picture INPUT OUTPUT\n");
        return 2;
    }
    QCoreApplication application(argc, argv);  // image plugins are found through it
    const QString input = QString::fromLocal8Bit(argv[1]);
    QImage image(input);
    if (image.isNull()) {
        std::fprintf(stderr, "bake_picture: cannot read %s\n", argv[1]);
        return 1;
    }
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);

    const QByteArray baked = kestavo::BakedBytes(image);
    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        output.write(baked) != baked.size() || !output.flush()) {
        std::fprintf(stderr, "bake_picture: cannot write %s\n", argv[2]);
        output.remove();
        return 1;
    }
    return 0;
}
