// The Qt 6 Widgets backend of the window classes: one QApplication, the
// forms as native_form.h makes them, the error box, and the resources that
// cable_add_application embeds (":/forms/<name>", ":/icons/MAINICON").

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QResource>
#include <QScreen>
#include <QWindow>

#include <locale.h>

#include "core/exception.h"
#include "native_form.h"
#include "platform/box_text.h"
#include "title_bar.h"
#include "utf8.h"
#include "x11_hints.h"

namespace backend::qt {
namespace {

// The application object of Qt; it tells when the regional settings change.
class RegionalApplication final : public QApplication {
public:
    RegionalApplication(int& argc, char** argv, std::function<void()> settingsChanged)
        : QApplication(argc, argv), settingsChanged_(std::move(settingsChanged))
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LocaleChange)
            settingsChanged_();
        return QApplication::event(event);
    }

private:
    std::function<void()> settingsChanged_;
};

// The application's style, each of its standard icons made once. The style
// itself loads a new icon each time one is asked for (the error box's stop
// sign, its OK button's mark), and the pixmap cache keeps every one drawn
// under a key of its own up to its limit of 10 MB: memory grew with each
// error box shown. Made once, an icon is drawn from the cache each time.
class StandardIconsOnce final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap kind, const QStyleOption* option, const QWidget* widget) const override
    {
        // An option carries a direction or state of its own: that icon is made as asked.
        if (option)
            return QProxyStyle::standardIcon(kind, option, widget);
        const auto key = std::make_pair(kind, QGuiApplication::layoutDirection());
        auto made = icons_.find(key);
        if (made == icons_.end())
            made = icons_.emplace(key, QProxyStyle::standardIcon(kind, nullptr, widget)).first;
        return made->second;
    }

private:
    mutable std::map<std::pair<StandardPixmap, Qt::LayoutDirection>, QIcon> icons_;
};

// The error box: a modal message box with the stop icon and OK (under
// Wayland with a title bar of its own, title_bar.h), without a
// taskbar entry of its own (its owner has one), whose frame,
// not only its client area, lies on the work area of its owner's screen,
// centred over the owner as far as that allows. The box is not framed yet
// when it is placed: its frame is taken to be as wide as the owner's.
class ErrorBox final : public QMessageBox {
public:
    ErrorBox(const QString& caption, QWidget* owner)
        : QMessageBox(QMessageBox::Critical, caption, QString(), QMessageBox::Ok, owner)
    {
        if (UnderWayland()) {
            QMargins margins = layout()->contentsMargins();
            margins.setTop(margins.top() + AddOwnTitleBar(*this));
            layout()->setContentsMargins(margins);
        }
        winId();  // the native window, for the hint below
        LeaveOffTaskbar(*this);
        // Polished now, as showing would, the box takes the font of its
        // class before its text is fitted in it.
        ensurePolished();
    }

protected:
    // Maximised under Wayland, the box would have to take the compositor's
    // size (title_bar.h): it closes instead, as OK would.
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        if (UnderWayland() && Stretched(*this, *event))
            hide();
    }

    // Here the box has its final size and is not on the screen yet.
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QWidget* owner = parentWidget();
        if (!owner)
            return;
        const QMargins frame = owner->windowHandle() ? owner->windowHandle()->frameMargins() : QMargins();
        const QRect area = owner->screen()->availableGeometry();
        const QSize outer = size().grownBy(frame);
        const QPoint centred = owner->frameGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2);
        // Left and top win where the frame is larger than the work area.
        const auto fit = [](int start, int length, int areaStart, int areaLength) {
            return std::max(areaStart, std::min(start, areaStart + areaLength - length));
        };
        const QPoint corner(fit(centred.x(), outer.width(), area.x(), area.width()),
                            fit(centred.y(), outer.height(), area.y(), area.height()));
        // The frame's position, for the window manager to put its frame at;
        // a widget's move() of an unframed window places the client area.
        if (QWindow* window = windowHandle())
            window->setFramePosition(corner);
    }
};

// Reading order marks of the error box's text: the message reads left to
// right, and the quoted part keeps a direction of its own.
constexpr QChar leftToRightMark(0x200E);
constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);
constexpr QChar ellipsis(0x2026);

// The width `text` takes on one line of a label in `metrics`' font: its
// advance rounded up to a whole pixel, as the label sizes itself. (The
// advance rounded to the nearest pixel can be one less: a line would then
// take a box one pixel wider than it was fitted to.)
int LabelWidth(const QFontMetrics& metrics, const QString& text)
{
    return metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::AlignLeft, text).width();
}

// The text an error box shows for `message`: its lines as box_text fits
// them `width` pixels wide in `font`, at most `maxLines` of them. Each line
// starts with a left-to-right mark, and each quoted piece (box_text::Pieces)
// is a directional isolate. The message itself is not changed.
QString FittedBoxText(const QString& message, const QFont& font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    const box_text::Measure<char16_t> measure = [&metrics](std::u16string_view text) {
        return LabelWidth(
            metrics,
            QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
    };
    const std::u16string_view units(reinterpret_cast<const char16_t*>(message.utf16()),
                                    static_cast<std::size_t>(message.size()));
    const box_text::Fitted fitted = box_text::FitLines(units, measure, width, static_cast<std::size_t>(maxLines));

    QStringList lines;
    for (const box_text::Line& line : fitted.lines) {
        QString text = leftToRightMark;
        for (const box_text::Piece& piece : box_text::Pieces(units, line)) {
            const QString part =
                message.mid(static_cast<qsizetype>(piece.start), static_cast<qsizetype>(piece.end - piece.start));
            text += piece.quoted ? firstStrongIsolate + part + popDirectionalIsolate : part;
        }
        lines << text;
    }
    if (fitted.cut)
        lines.last() += ellipsis;
    return lines.join('\n');
}

// Debian's fonts-wine has Tahoma where fontconfig does not look.
constexpr const char* tahomaFile = "/usr/share/wine/fonts/tahoma.ttf";
constexpr const char* iconResource = ":/icons/MAINICON";

class QtBackend final : public Backend {
public:
    void Initialize(std::function<void()> settingsChanged) override
    {
        // The program reads no command line: Qt gets the program's name only.
        programPath_ = ExecutablePath();
        arguments_ = {programPath_.data(), nullptr};
        application_ =
            std::make_unique<RegionalApplication>(argumentCount_, arguments_.data(), std::move(settingsChanged));
        QApplication::setApplicationVersion(QStringLiteral(CABLE_VERSION));
        // The application owns its style; the proxy wraps the default one.
        QApplication::setStyle(new StandardIconsOnce);
        // The loop ends when the main form closes (Run), not with the last window.
        QApplication::setQuitOnLastWindowClosed(false);
        if (QFile::exists(tahomaFile) && !HasFontFamily(QStringLiteral("Tahoma")))
            QFontDatabase::addApplicationFont(tahomaFile);
        SetWindowIcon();
        ShowFormsAsFrames();
    }

    // The decimal point of the C library's locale that the environment names
    // (newlocale reads "" as LC_ALL, then LC_NUMERIC, then LANG), in a locale
    // object used by this thread for the one call: the process's C locale
    // stays as it is. (localeconv rather than nl_langinfo_l(RADIXCHAR),
    // which gives "." in statically linked programs.)
    std::string RegionalDecimalSymbol() const override
    {
        const locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
        if (locale == static_cast<locale_t>(0))
            return {};
        const locale_t previous = uselocale(locale);
        std::string symbol = std::localeconv()->decimal_point;
        uselocale(previous);
        freelocale(locale);
        return symbol;
    }

    // The logical DPI: Qt's scale factor comes on top of it.
    int ScreenDpi() const override
    {
        return static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
    }

    int TextWidth(const FontDefinition& font, std::string_view text) const override
    {
        return QFontMetrics(FormFont(font)).horizontalAdvance(FromUtf8(text));
    }

    // Every top-level widget has a taskbar entry of its own on X11 and
    // Wayland, so `ownTaskbarButton` changes nothing here. The first form
    // is the main one: its font becomes the application's.
    std::unique_ptr<NativeForm> CreateForm(const FormDefinition& form, const FormLayout& layout,
                                           bool /*ownTaskbarButton*/) override
    {
        if (!mainFontSet_) {
            UseAsApplicationFont(FormFont(layout.font));
            mainFontSet_ = true;
        }
        return std::make_unique<QtForm>(form, layout);
    }

    void Run(NativeForm& mainForm, std::function<void()> closed) override
    {
        FormWindow& window = static_cast<QtForm&>(mainForm).Window();
        window.closed = [] { QCoreApplication::quit(); };
        mainWindow_ = &window;
        window.show();
        QApplication::exec();
        closed();
    }

    // Qt 6.4's Wayland client can hang for ever destroying its display: when
    // its event thread stops with a read the main thread prepared for it
    // still counted, the frame-event thread waits for that read in
    // wl_display_read_events. The forms are freed and nothing is left to
    // write, so under Wayland the process ends here instead.
    void Shutdown(int exitStatus) override
    {
        if (UnderWayland()) {
            std::fflush(nullptr);
            std::_Exit(exitStatus);
        }
        application_.reset();
    }

    void ShowErrorBox(std::string_view caption, std::string_view text) override
    {
        // Owned by the active window; when none is (no window manager gives
        // activation), by the main form.
        QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow_.data();
        ErrorBox box(FromUtf8(caption), owner);
        box.setTextFormat(Qt::PlainText);
        box.setText(FitToScreen(box, owner, FromUtf8(text)));
        box.exec();
    }

    // The file /proc/self/exe points to: a copy of the program gives the
    // copy's name, a symbolic link the name of the file it leads to. Empty
    // when the system does not say.
    std::string ExecutablePath() const override
    {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string() : path.string();
    }

    std::string ResourceText(std::string_view name) const override
    {
        QFile resource(":/forms/" + FromUtf8(name));
        if (!resource.open(QIODevice::ReadOnly))
            throw Exception("The program carries no resource " + std::string(name));
        return resource.readAll().toStdString();
    }

private:
    // The icon of every window: the pixels the program carries
    // (icon_pixels.cpp), without an image reader, which would look its
    // format up in the MIME database and load Qt's image plugins. A program
    // that carries no icon keeps the toolkit's.
    static void SetWindowIcon()
    {
        const QResource resource(iconResource);
        if (!resource.isValid())
            return;
        const QByteArray pixels = resource.uncompressedData();
        const auto side = static_cast<int>(std::lround(std::sqrt(pixels.size() / 4.0)));
        if (pixels.size() != qsizetype(side) * side * 4)
            throw Exception("The program's icon is no square of pixels");
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), side, side, side * 4,
                           QImage::Format_RGBA8888);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }

    // Makes `font` the application's font. Qt lays out text of its own in
    // the application's font before a control takes its window's: the
    // empty document a text control starts with, an edit's first text.
    // In the form's font, already loaded, that resolves no second font.
    // The error box and the menus (the edits' context menus) keep the
    // font they had, resolved only when one is shown. QGuiApplication's
    // setFont, unlike QApplication's, keeps the fonts the platform theme
    // gives classes of widgets.
    static void UseAsApplicationFont(const QFont& font)
    {
        const char* const keepTheirs[] = {"QMessageBox", "QMenu"};
        std::vector<QFont> theirs;
        for (const char* className : keepTheirs)
            theirs.push_back(QApplication::font(className));
        QGuiApplication::setFont(font);
        for (std::size_t i = 0; i < theirs.size(); ++i)
            QApplication::setFont(theirs[i], keepTheirs[i]);
    }

    // The text `box` shows for `message` so that the box, frame included,
    // fits the work area of the owner's screen. The box's own width, frame
    // left out, stays within what the box takes without wrapping the text
    // again itself (half the screen, at most 500 pixels), which leaves room
    // for a frame; the lines, frame included, fit the screen's height. What
    // the box puts around its text is measured on it with lines of sample
    // text.
    static QString FitToScreen(QMessageBox& box, const QWidget* owner, const QString& message)
    {
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        const QFontMetrics metrics(box.font());
        // Ten lines and twenty, taller than the icon beside them, with the
        // marks, which may come from a font with taller lines.
        const QString sample = QString(leftToRightMark) + firstStrongIsolate + QString(40, 'M') + popDirectionalIsolate;
        const QString tenLines = QStringList(10, sample).join('\n');
        const QSize ten = MinimumSize(box, tenLines), twenty = MinimumSize(box, tenLines + '\n' + tenLines);
        const int lineHeight = std::max(1, (twenty.height() - ten.height()) / 10);
        const QSize around = ten - QSize(LabelWidth(metrics, sample), 10 * lineHeight);
        const int frameHeight = owner ? owner->frameGeometry().height() - owner->height() : 0;
        const int width =
            std::max(LabelWidth(metrics, sample.left(5)), std::min(area.width() / 2, 500) - around.width());
        const int lines = std::max(1, (area.height() - around.height() - frameHeight) / lineHeight);
        return FittedBoxText(message, box.font(), width, lines);
    }

    // The smallest size of `box` with `text`, its frame left out.
    static QSize MinimumSize(QMessageBox& box, const QString& text)
    {
        box.setText(text);
        box.layout()->activate();
        return box.layout()->totalMinimumSize();
    }

    std::string programPath_;
    int argumentCount_ = 1;
    std::vector<char*> arguments_;
    std::unique_ptr<RegionalApplication> application_;
    QPointer<QWidget> mainWindow_;  // once Run has shown it
    bool mainFontSet_ = false;  // once the first form has made its font the application's
};

}  // namespace
}  // namespace backend::qt

// Never destroyed, for the reason the application object is not: after Qt
// has ended the process over a lost display, the exit handlers must not
// delete the QApplication.
backend::Backend& backend::Backend::Instance()
{
    static qt::QtBackend& instance = *new qt::QtBackend;
    return instance;
}
