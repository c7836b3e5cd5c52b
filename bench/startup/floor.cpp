// The toolkit's floor for the start-up benchmark: a bare Qt 6 Widgets
// program that shows the calculator's six widgets with their texts, font and
// positions, and its icon, written straight against Qt. It computes nothing
// and reads no form definition; whatever the calculator costs beyond this is
// its own. The icon comes the cheapest way Qt has: from 24 x 24 RGBA pixels
// in memory, the resource the build makes of the calculator's icon.
#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString tahoma = "/usr/share/wine/fonts/tahoma.ttf";
    if (QFile::exists(tahoma))
        QFontDatabase::addApplicationFont(tahoma);
    QFont font("Tahoma");
    font.setPixelSize(11);
    application.setFont(font);
    const QResource icon(":/icons/MAINICON");
    application.setWindowIcon(QIcon(QPixmap::fromImage(QImage(icon.data(), 24, 24, 24 * 4, QImage::Format_RGBA8888))));

    QWidget window;
    window.setWindowTitle(" cable impedance calculator");
    window.setFixedSize(191, 126);

    QLabel label("L(nh)/C(pf)", &window);
    // Wide enough for its text, as the calculator's layout makes it.
    label.setGeometry(62, 102, std::max(54, label.fontMetrics().horizontalAdvance(label.text())), 13);
    QPlainTextEdit memo(&window);
    memo.setGeometry(2, 2, 185, 89);
    memo.document()->setDocumentMargin(2);
    memo.setPlainText(
        "Calculation formula:\nZ = sqrt(1000 * L_nh / Cap_pf)\n\n"
        "Insert L-inductivity on nH\nInsert C-capacition on pF\n"
        "By C.I., https://example.org/ci");
    QPushButton calculate("calculate", &window);
    calculate.setGeometry(2, 97, 57, 25);
    QLineEdit inductance("207", &window);
    inductance.setGeometry(123, 99, 31, 21);
    QLineEdit capacitance("68,1", &window);
    capacitance.setGeometry(156, 99, 31, 21);
    QPushButton hidden("Button2", &window);
    hidden.setGeometry(123, 71, 75, 25);
    hidden.hide();

    // Centred on the screen, where the calculator puts its window.
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return application.exec();
}
