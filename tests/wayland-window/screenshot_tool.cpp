// wayland-screenshot: reads a compositor's screenshot for the Wayland
// window test, which has no way to ask the compositor where a window is.
//   wayland-screenshot box SHOT BACKGROUND
//     prints "X Y WIDTH HEIGHT", the smallest rectangle that holds the
//     windows SHOT shows over the colour BACKGROUND ("#rrggbb"), the
//     pointer left out; exits 1 when there are none.
//   wayland-screenshot caption SHOT FONT PIXELS TEXT
//     renders TEXT on one line in bold FONT (a font file) of PIXELS pixels,
//     dark on the background of SHOT's window, and prints "X Y" where
//     SHOT shows that rendering whole, and its width and height; exits 1
//     when it is nowhere.
//   wayland-screenshot blank SHOT X Y WIDTH HEIGHT
//     exits 0 when that rectangle of SHOT is all of one colour, else 1.
// Runs on Qt's offscreen platform: it needs no display.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace {

constexpr int windowPixels = 40;  // the least width and height of a window

// The bounding rectangle of the pixels of `image` not of `background`
// whose row and column each hold at least `least` such pixels: with 40, the
// windows of a screenshot without the pointer, which is smaller.
QRect Box(const QImage& image, QRgb background, int least)
{
    const auto differs = [&](int x, int y) { return (image.pixel(x, y) & 0xffffff) != (background & 0xffffff); };
    std::vector<int> rows(image.height()), columns(image.width());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (differs(x, y)) {
                ++rows[y];
                ++columns[x];
            }
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rows[y] >= least && columns[x] >= least && differs(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// `text` drawn dark on `background`, cut to the pixels the text inks.
QImage Rendering(const QString& fontFile, int pixels, const QString& text, QRgb background)
{
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0) {
        std::fprintf(stderr, "wayland-screenshot: cannot load the font %s\n", qPrintable(fontFile));
        std::exit(2);
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(pixels);
    font.setBold(true);
    QImage image(pixels * (text.size() + 2), pixels * 3, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(pixels, pixels * 2, text);
    }
    return image.copy(Box(image, background, 1));
}

// Where `part` lies in `shot` pixel for pixel, every channel within a
// small tolerance for the compositor's rounding.
std::optional<QPoint> Find(const QImage& shot, const QImage& part)
{
    constexpr int tolerance = 8;
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    };
    for (int top = 0; top + part.height() <= shot.height(); ++top)
        for (int left = 0; left + part.width() <= shot.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < part.height(); ++y)
                for (int x = 0; same && x < part.width(); ++x)
                    same = near(shot.pixel(left + x, top + y), part.pixel(x, y));
            if (same)
                return QPoint(left, top);
        }
    return std::nullopt;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: wayland-screenshot box SHOT BACKGROUND\n"
                 "       wayland-screenshot caption SHOT FONT PIXELS TEXT\n"
                 "       wayland-screenshot blank SHOT X Y WIDTH HEIGHT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3)
        return Usage();
    const QImage shot = QImage(args[2]).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
        std::fprintf(stderr, "wayland-screenshot: cannot read %s\n", qPrintable(args[2]));
        return 2;
    }
    if (args[1] == "box" && args.size() == 4) {
        const QRect box = Box(shot, QColor(args[3]).rgb(), windowPixels);
        if (box.isEmpty())
            return 1;
        std::printf("%d %d %d %d\n", box.x(), box.y(), box.width(), box.height());
        return 0;
    }
    if (args[1] == "caption" && args.size() == 6) {
        // The window's background: the colour of its title bar's corner.
        const QRect window = Box(shot, shot.pixel(0, 0), windowPixels);
        const QImage part = Rendering(args[3], args[4].toInt(), args[5], shot.pixel(window.topLeft() + QPoint(1, 1)));
        const std::optional<QPoint> found = Find(shot, part);
        if (!found)
            return 1;
        std::printf("%d %d %d %d\n", found->x(), found->y(), part.width(), part.height());
        return 0;
    }
    if (args[1] == "blank" && args.size() == 7) {
        const QRect area(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt());
        if (area.isEmpty() || !shot.rect().contains(area))
            return 2;
        const QImage part = shot.copy(area);
        return Box(part, part.pixel(0, 0), 1).isEmpty() ? 0 : 1;
    }
    return Usage();
}
