// Scales a framed picture to the height of the welcome window's fan.
//
//   sample_fan <picture.png> <out.png> <height>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: sample_fan <picture.png> <out.png> <height>\n");
        return 64;
    }
    QImageReader::setAllocationLimit(1024);
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    const int height = std::atoi(argv[3]);
    if (picture.isNull() || height <= 0) {
        std::fprintf(stderr, "sample_fan: %s is not a picture, or %s is not a height.\n", argv[1], argv[3]);
        return 1;
    }
    QImage scaled = picture.scaledToHeight(height, Qt::SmoothTransformation);
    scaled.setDotsPerMeterX(2835);  // 72 dpi
    scaled.setDotsPerMeterY(2835);
    if (!scaled.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "sample_fan: could not write %s.\n", argv[2]);
        return 1;
    }
    return 0;
}
