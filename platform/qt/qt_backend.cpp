// The Qt 6 Widgets backend of the window classes: one QApplication, the
// forms as native_form.h makes them, the error box, and the resources that
// cable_add_application embeds (":/forms/<name>", ":/icons/MAINICON").

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include "core/exception.h"
#include "native_form.h"
#include "utf8.h"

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
        // The loop ends when the main form closes (Run), not with the last window.
        QApplication::setQuitOnLastWindowClosed(false);
        if (QFile::exists(tahomaFile) && !QFontDatabase::hasFamily("Tahoma"))
            QFontDatabase::addApplicationFont(tahomaFile);
        if (QFile::exists(iconResource))
            QApplication::setWindowIcon(QIcon(iconResource));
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
    // Wayland, so `ownTaskbarButton` changes nothing here.
    std::unique_ptr<NativeForm> CreateForm(const FormDefinition& form, const FormLayout& layout,
                                           bool /*ownTaskbarButton*/) override
    {
        return std::make_unique<QtForm>(form, layout);
    }

    void Run(NativeForm& mainForm) override
    {
        FormWindow& window = static_cast<QtForm&>(mainForm).Window();
        window.closed = [] { QCoreApplication::quit(); };
        mainWindow_ = &window;
        window.show();
        QApplication::exec();
    }

    void Shutdown() override { application_.reset(); }

    void ShowErrorBox(std::string_view caption, std::string_view text) override
    {
        // Owned by the active window; when none is (no window manager gives
        // activation), by the main form.
        QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow_.data();
        QMessageBox box(QMessageBox::Critical, FromUtf8(caption), FromUtf8(text), QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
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
    std::string programPath_;
    int argumentCount_ = 1;
    std::vector<char*> arguments_;
    std::unique_ptr<RegionalApplication> application_;
    QPointer<QWidget> mainWindow_;  // once Run has shown it
};

}  // namespace
}  // namespace backend::qt

backend::Backend& backend::Backend::Instance()
{
    static qt::QtBackend instance;
    return instance;
}
