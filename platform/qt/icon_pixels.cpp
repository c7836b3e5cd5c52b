// icon-pixels IMAGE OUTPUT
// A build step: writes the square image IMAGE (the application icon) to
// OUTPUT as raw pixels, 4 bytes each in the order red, green, blue, alpha
// (not premultiplied), row by row from the top, nothing else; the side is
// the square root of the pixel count. The backend makes the window's icon
// from these bytes in memory, so that the program reads no image file and
// loads none of Qt's image plugins at start-up.
// Exits with 1, leaving no OUTPUT, when IMAGE cannot be read or is not
// square or OUTPUT cannot be written.
#include <cstdio>

#include <QFile>
#include <QImage>

namespace {

// Writes the rows of `pixels` one after the other (a row in memory may be
// padded); false when the file takes not all of them.
bool WriteRows(const QImage& pixels, QFile& output)
{
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    for (int row = 0; row < pixels.height(); ++row) {
        if (output.write(reinterpret_cast<const char*>(pixels.constScanLine(row)), rowBytes) != rowBytes)
            return false;
    }
    return output.flush();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: icon-pixels IMAGE OUTPUT\n", stderr);
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull() || image.width() != image.height()) {
        std::fprintf(stderr, "icon-pixels: %s is no square image\n", argv[1]);
        return 1;
    }
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || !WriteRows(pixels, output)) {
        std::fprintf(stderr, "icon-pixels: cannot write %s\n", argv[2]);
        output.remove();
        return 1;
    }
    return 0;
}
