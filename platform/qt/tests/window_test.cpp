// The calculator's window with the Qt backend, driven as a user drives it.
// Some checks need a process of their own (a copy of this executable under
// another name, a start that fails, a message loop that ends): this program
// then runs as such a child, chosen by CABLE_WINDOW_TEST_CHILD.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <locale.h>
#include <malloc.h>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>

#include "Unit1.h"
#include "impedance/decimal_separator.h"
#include "platform/qt/native_form.h"

namespace {

// Environment variable that carries a child's role: RunChild sets it and main reads it after
// Initialize. Unset or empty means the tests themselves run. The role travels in the environment,
// so children are started with an empty argument list.
constexpr const char* childVariable = "CABLE_WINDOW_TEST_CHILD";

// The cast holds because CreateForm of the Qt backend makes a QtForm. The form must have been
// created before this is called.
QWidget& Window(TForm& form) { return static_cast<backend::qt::QtForm&>(form.Native()).Window(); }

// Looks a control up in Form1 by widget type and object name, so a right name with a wrong type
// counts as missing too. qFatal ends the whole process, not just the running test; in exchange the
// callers get a reference and need no null check.
template <class Widget>
Widget& Control(const char* name)
{
    auto* widget = Window(*Form1).findChild<Widget*>(name);
    if (!widget)
        qFatal("Form1 has no control %s", name);
    return *widget;
}

// Reads the lines through the form's own list interface instead of the widget's text. The two
// differ at the end: after the start the list has six entries, while the memo's plain text has a
// line break after the sixth as well.
QStringList Lines(TStrings& lines)
{
    QStringList texts;
    for (int i = 0; i < lines.Count(); ++i)
        texts << QString::fromStdString(lines.Get(i));
    return texts;
}

void SetLines(TStrings& lines, const QStringList& texts)
{
    lines.Clear();
    for (const QString& text : texts)
        lines.Add(text.toStdString());
}

// As a click on it does for a user; the offscreen platform leaves no window
// active once a message box has closed.
bool Activate(QWidget& window)
{
    // activateWindow is a request that takes effect later, hence the wait; false means the window
    // did not become active in time. The tests depend on it twice over: keyboard focus needs an
    // active window, and ShowErrorBox takes the active window as the owner of its box.
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

void TypeInto(QLineEdit& edit, const QString& text)
{
    // Empties the edit and then sends one key event after another, so the text passes through the
    // edit's keyboard handling. Tests that only need a value in place call setText instead.
    edit.clear();
    QTest::keyClicks(&edit, text);
}

// What a message box showed.
struct SeenBox {
    // Stays false when no box came up. The other members then hold nothing but their defaults, so
    // a test checks this one first.
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* parent = nullptr;
    bool modal = false;
    QRect frame;  // on the screen, with the window's frame
    QRect workArea;  // of its screen
    QFont font;
    QFont buttonFont;  // its OK button's
};

// A box's text without the marks that keep its reading order.
QString Unmarked(QString text)
{
    // Takes out the three marks that FittedBoxText adds: the one at the start of a line and the
    // pair around a quoted piece. Line breaks and the final ellipsis stay in, and callers that
    // don't want them remove them themselves.
    for (char16_t mark : {u'\u200E', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

// Records the next modal message box, draws it as a screen would (the
// offscreen platform may close it unpainted) and closes it with its OK
// button.
class BoxCloser {
public:
    // Must exist before the click that opens the box: the box runs an event loop of its own inside
    // that click, and the timer firing in that loop is what closes it again. `seen` is called
    // while the box is still open, so it can measure the live widget; left empty, the box is just
    // recorded and closed.
    explicit BoxCloser(std::function<void(const SeenBox&)> seen = {}) : report_(std::move(seen))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Inspect(); });
        // Polls every 5 ms from the event loop. If no box appears, the timer goes on until the
        // closer is destroyed and Seen().shown stays false.
        timer_.start(5);
    }

    const SeenBox& Seen() const { return seen_; }

private:
    void Inspect()
    {
        // The cast gives null both when nothing is modal and when the modal widget is something
        // other than a message box; either way the next tick tries again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // One closer deals with one box. A second box would stay open, so a test that expects
        // several makes a new closer for each.
        timer_.stop();
        // The values are listed in the order SeenBox declares its members, so a member added or
        // moved there needs the same change here. They are copied because the box is gone by the
        // time the test compares them.
        seen_ = {true,
                 box->icon(),
                 box->standardButtons(),
                 box->buttons().size(),
                 box->windowTitle(),
                 box->text(),
                 box->textFormat(),
                 box->parentWidget(),
                 box->isModal(),
                 box->frameGeometry(),
                 box->screen()->availableGeometry(),
                 box->font(),
                 box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->font() : QFont()};
        // Before the drawing and the click below, so that the callback meets the box as it was
        // opened.
        if (report_)
            report_(seen_);
        box->grab();
        // The click ends the box's event loop and lets the test's own mouse click return. A box
        // without an OK button is ended through done() instead, or the test would wait in it for
        // good.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->done(0);
    }

    std::function<void(const SeenBox&)> report_;
    QTimer timer_;
    SeenBox seen_;
};

// The smallest width of a box like `like` showing `text`, as its layout
// measures it.
int MinimumBoxWidth(const QMessageBox& like, const QString& text)
{
    // Measures on a second box, since setting the text of the one on the screen would change what
    // is being tested. Icon and font are taken over because both add to the width, and plain text
    // keeps markup from being interpreted. The box is never shown, so its layout has to be
    // activated by hand before its size can be read.
    QMessageBox box(like.icon(), like.windowTitle(), QString(), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setFont(like.font());
    box.setText(text);
    box.layout()->activate();
    return box.layout()->totalMinimumSize().width();
}

struct ChildResult {
    // The defaults describe a child that did not do its work: not finished, crashed, exit code -1.
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

ChildResult RunChild(const QString& program, const char* role,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    // The role goes into a copy, so a caller can pass an environment with changes of its own, such
    // as LC_ALL for the separator child.
    QProcessEnvironment childEnvironment = environment;
    childEnvironment.insert(childVariable, role);
    QProcess process;
    process.setProcessEnvironment(childEnvironment);
    process.start(program, {});
    ChildResult result;
    // Waits for at most 30 seconds. False means that the child could not start or still runs, for
    // instance in a message loop that does not end; the QProcess kills a running child when it is
    // destroyed on return.
    result.finished = process.waitForFinished(30000);
    result.status = process.exitStatus();
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString ThisProgram() { return QCoreApplication::applicationFilePath(); }

// A form whose definition names a property that no form has.
class TFaulty : public TForm {
public:
    explicit TFaulty(TComponent* owner) : TForm(owner) { LoadDefinition("TFAULTY", {}, {}); }
};

// Does the one job the role names and reports on standard output. The parent tests compare that
// output exactly, so an extra line printed here makes them fail. The returned status becomes the
// exit code through main.
int RunAsChild(const QByteArray& role)
{
    if (role == "title") {
        std::cout << Application->Title() << std::endl;
    } else if (role == "separator") {
        std::cout << DecimalSeparator() << std::endl;
    } else if (role == "faulty-definition") {
        // Reports the box on standard output and closes it. Without the closer the child would sit
        // in the box until the parent's time limit.
        BoxCloser closer([](const SeenBox& box) {
            std::cout << "box [" << box.title.toStdString() << "] " << box.text.toStdString() << std::endl;
        });
        TFaulty* faulty = nullptr;
        Application->CreateForm(faulty);
        // Must not show up: the parent expects the line about the box to be the whole output.
        std::cout << "the faulty form was made" << std::endl;
    } else if (role == "close-main-form") {
        Application->CreateForm(Form1);
        // Queued now, but run only once the message loop turns. By then Backend::Run has set the
        // window's `closed` handler, which is what makes the close quit the loop; a close before
        // Run would come too early for that.
        QTimer::singleShot(0, [] { Window(*Form1).close(); });
        Application->Run();
        std::cout << "the message loop ended" << std::endl;
    } else {
        // A misspelt role fails with a message instead of passing as a child that printed nothing.
        std::cerr << "unknown child role " << role.toStdString() << std::endl;
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace

// The tests share one Form1 and run in the order they are declared, so each finds the edits, the
// memo and the decimal separator as earlier ones left them and sets what it depends on. The tests
// of the start lines come before the first calculation for that reason. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests; if it fails, they do not run. It shows the window directly,
    // because Application->Run would not return until the window closes. The backend therefore
    // knows no main window here, and an error box gets its owner only from the active window,
    // hence the Activate calls in the tests.
    void initTestCase()
    {
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(Form1);
        QVERIFY(Form1);
        Window(*Form1).show();
        QVERIFY(Activate(Window(*Form1)));
    }

    // First: it sees the memo as the start left it.
    void memoHoldsTheInstructionsRightAfterStart()
    {
        const QStringList instructions = {
            "Calculation formula:",       "Z = sqrt(1000 * L_nh / Cap_pf)", "",
            "Insert L-inductivity on nH", "Insert C-capacition on pF",      "By C.I., https://example.org/ci",
        };
        // The blank third line counts as an entry of the list. In the widget's text every line,
        // the last included, ends with a line break, hence the one appended in the comparison
        // below.
        QCOMPARE(Lines(Form1->Memo1->Lines()), instructions);
        QCOMPARE(Control<QPlainTextEdit>("Memo1").toPlainText(), instructions.join('\n') + '\n');
    }

    // Each start line takes one line of the memo and all six show, in the
    // form's font and in the condensed face that stands in for it.
    void memoShowsEveryStartLineWhole()
    {
        QPlainTextEdit& memo = Control<QPlainTextEdit>("Memo1");
        const QFont formFont = memo.font();
        QFont fallback = formFont;
        // Replaces the family alone; the pixel size stays that of the form's font.
        fallback.setFamilies({"DejaVu Sans Condensed"});
        for (const QFont& font : {formFont, fallback}) {
            memo.setFont(font);
            // Lets the memo lay its text out in the new font before positions are read from it.
            QApplication::processEvents();
            const QString family = QFontInfo(font).family();
            // cursorRect counts from the top of the visible part, so the checks below mean
            // something only while the memo is not scrolled.
            QCOMPARE(memo.verticalScrollBar()->value(), 0);
            for (int number = 0; number < 6; ++number) {
                const QTextBlock line = memo.document()->findBlockByNumber(number);
                QTextCursor start(line), end(line);
                end.movePosition(QTextCursor::EndOfBlock);
                const QRect first = memo.cursorRect(start), last = memo.cursorRect(end);
                // A cursor at the start and one at the end of a line have the same top exactly
                // when the line did not wrap.
                QVERIFY2(first.top() == last.top(), qPrintable(family + ": \"" + line.text() + "\" wraps"));
                // bottom() is the last pixel row the cursor covers, and rows count from 0: in a
                // viewport 80 pixels high the last visible row is 79, so the comparison is strict.
                QVERIFY2(last.bottom() < memo.viewport()->height(),
                         qPrintable(QString("%1: \"%2\" ends at %3, the memo shows %4 pixels")
                                        .arg(family, line.text())
                                        .arg(last.bottom())
                                        .arg(memo.viewport()->height())));
            }
        }
        // Later tests compare fonts and measure texts, so the memo gets the form's font back.
        memo.setFont(formFont);
    }

    void calculateComputesTheTypedValuesIntoTheMemo()
    {
        // Set by hand so that the result does not depend on the locale the tests are started in.
        SetDecimalSeparator(".");
        TypeInto(Control<QLineEdit>("Edit1"), "207");
        TypeInto(Control<QLineEdit>("Edit2"), "68.1");
        QTest::mouseClick(&Control<QPushButton>("Button1"), Qt::LeftButton);
        // Worked through: 1000 * 207 / 68.1 is about 3039.65, whose square root is 55.13..., and
        // that rounds to 55.
        QCOMPARE(Lines(Form1->Memo1->Lines()), QStringList({"55.1329989851134", "Round - 55 Ohm"}));
    }

    void hiddenButton2RunsTheGuardedCommand()
    {
        QVERIFY(Control<QPushButton>("Button2").isHidden());
        SetDecimalSeparator(".");
        Control<QLineEdit>("Edit1").setText("207");
        Control<QLineEdit>("Edit2").setText("68,1");
        // A hidden button takes no mouse click, so the command is started through the control.
        // With "." as the separator "68,1" is no number; Button1 answers the same input with an
        // error box, whereas this command leaves a line in the memo, so no BoxCloser is needed.
        Form1->Button2->Click();
        QCOMPARE(Lines(Form1->Memo1->Lines()), QStringList({"Error: Division by zero"}));
    }

    void aFailureShowsTheErrorBoxAndTheWindowCarriesOn_data()
    {
        QTest::addColumn<QString>("inductance");
        QTest::addColumn<QString>("capacitance");
        QTest::addColumn<QStringList>("linesLeft");
        QTest::addColumn<QString>("message");
        // 1000 * 1e30 / 1e-20 is 1e53, and its square root is about 3.16E26. That line is already
        // in the memo when the command fails, before the rounded one, so one line is left.
        QTest::newRow("after one line") << "1e30"
                                        << "1e-20" << QStringList{"3.16227766016838E26"}
                                        << "Invalid floating point operation.";
        // Here the input itself is refused, before a result line is written; the memo is left
        // empty, without the lines of the calculation before.
        QTest::newRow("comma") << "207"
                               << "68,1" << QStringList{} << "'68,1' is not a valid floating point value.";
        // Text like this would be taken for rich text if the box guessed its format: the tags
        // would vanish and the message would no longer show what was typed.
        QTest::newRow("bold markup") << "<b>x</b>"
                                     << "68.1" << QStringList{} << "'<b>x</b>' is not a valid floating point value.";
        QTest::newRow("image markup") << "1"
                                      << "<img src=\"x.png\">" << QStringList{}
                                      << "'<img src=\"x.png\">' is not a valid floating point value.";
    }

    void aFailureShowsTheErrorBoxAndTheWindowCarriesOn()
    {
        QFETCH(QString, inductance);
        QFETCH(QString, capacitance);
        QFETCH(QStringList, linesLeft);
        QFETCH(QString, message);
        QVERIFY(Activate(Window(*Form1)));
        SetDecimalSeparator(".");
        TypeInto(Control<QLineEdit>("Edit1"), inductance);
        TypeInto(Control<QLineEdit>("Edit2"), capacitance);

        // Copied out of the block, so that the closer and its timer are gone before the next
        // click.
        SeenBox box;
        {
            BoxCloser closer;
            // Returns only after the box has closed, since the box's event loop runs inside the
            // click. What the closer saw is therefore complete on the next line.
            QTest::mouseClick(&Control<QPushButton>("Button1"), Qt::LeftButton);
            box = closer.Seen();
        }
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        QCOMPARE(box.title, QString::fromStdString(Application->Title()));
        QCOMPARE(box.format, Qt::PlainText);
        // A long message wraps at a space.
        QCOMPARE(Unmarked(box.text).replace('\n', ' '), message);
        QCOMPARE(box.parent, &Window(*Form1));
        QVERIFY(box.modal);

        // With a modal box still open the window would take no input, and the calculation at the
        // end of this test could not run.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Lines(Form1->Memo1->Lines()), linesLeft);
        QCOMPARE(Control<QLineEdit>("Edit1").text(), inductance);
        QCOMPARE(Control<QLineEdit>("Edit2").text(), capacitance);

        // The next command starts afresh.
        TypeInto(Control<QLineEdit>("Edit1"), "207");
        TypeInto(Control<QLineEdit>("Edit2"), "68.1");
        QTest::mouseClick(&Control<QPushButton>("Button1"), Qt::LeftButton);
        QCOMPARE(Lines(Form1->Memo1->Lines()), QStringList({"55.1329989851134", "Round - 55 Ohm"}));
    }

    // Texts pasted into an edit that make a message too long for the screen.
    void errorBoxFitsTheScreen_data()
    {
        QTest::addColumn<QString>("inductance");
        QStringList numbers;
        for (int number = 1; number <= 60; ++number)
            numbers << QString::number(number);
        QTest::newRow("60 lines") << numbers.join('\n');
        // 1048576 digits with no place to break at a space, so the lines have to be broken inside
        // the number.
        QTest::newRow("1 MB without a space") << QString(1 << 20, '7');
        QTest::newRow("many words") << QString("12 ").repeated(20000);
    }

    void errorBoxFitsTheScreen()
    {
        QFETCH(QString, inductance);
        QVERIFY(Activate(Window(*Form1)));
        Control<QLineEdit>("Edit1").setText(inductance);
        Control<QLineEdit>("Edit2").setText("1");
        // Built from what the edit holds, not from the row's text: a line edit has a maximum
        // length, 32767 characters by default, and may keep less than it was given.
        const QString message = "'" + Control<QLineEdit>("Edit1").text() + "' is not a valid floating point value.";
        SeenBox box;
        {
            BoxCloser closer;
            QTest::mouseClick(&Control<QPushButton>("Button1"), Qt::LeftButton);
            box = closer.Seen();
        }
        QVERIFY(box.shown);
        QVERIFY2(box.workArea.contains(box.frame),
                 qPrintable(QString("a box of %1x%2 at %3,%4 on a work area of %5x%6")
                                .arg(box.frame.width())
                                .arg(box.frame.height())
                                .arg(box.frame.x())
                                .arg(box.frame.y())
                                .arg(box.workArea.width())
                                .arg(box.workArea.height())));
        // The start of the message as it is, broken into lines and cut.
        const QString shown = Unmarked(box.text);
        // FittedBoxText adds the ellipsis only when it had to leave lines out, so this shows that
        // the message was cut.
        QVERIFY2(shown.endsWith(u'\u2026'), qPrintable(shown.right(40)));
        // At least three lines: the room on the screen was used and the text not cut after its
        // first line.
        QVERIFY(shown.count('\n') >= 2);
        // A line break may stand in place of a space or fall inside a long word, so both texts are
        // compared without spaces and breaks. What remains must be an unbroken start of the
        // message, with nothing lost or reordered on the way.
        auto bare = [](QString text) { return text.remove(' ').remove('\n').remove(u'\u2026'); };
        QVERIFY(bare(message).startsWith(bare(shown)));
    }

    // The error box breaks a line only where the box itself would need a
    // wider window than it takes for the line and its next word, at every
    // scale factor (window_tests runs it at 1, window_tests_scale_factor_*
    // at 1.25, 1.5 and 2): the box's own measure is the minimum width of its
    // layout, against the widest it gets without wrapping its text itself
    // (half its screen, at most 500 pixels).
    void errorBoxBreaksLinesWhereTheBoxNeedsIt_data()
    {
        QTest::addColumn<QString>("inductance");
        QTest::addColumn<QString>("capacitance");
        QTest::newRow("division by zero") << "5"
                                          << "0";
        QTest::newRow("invalid operation") << "1e30"
                                           << "1e-20";
        QTest::newRow("comma") << "207"
                               << "68,1";
        // Twelve times twelve characters, less the trailing space: 143 characters with many places
        // to break, which gives several line ends to check.
        QTest::newRow("many short words") << QString("12 345 6789 ").repeated(12).trimmed() << "1";
        // At 2 on the offscreen screen, the line "'00 11 22 33' is not a" is
        // less than half a pixel wider than the 127 pixels its text has.
        QTest::newRow("a line half a pixel wider") << "00 11 22 33"
                                                   << "1";
    }

    void errorBoxBreaksLinesWhereTheBoxNeedsIt()
    {
        QFETCH(QString, inductance);
        QFETCH(QString, capacitance);
        QVERIFY(Activate(Window(*Form1)));
        SetDecimalSeparator(".");
        Control<QLineEdit>("Edit1").setText(inductance);
        Control<QLineEdit>("Edit2").setText(capacitance);
        QStringList faults;
        // The checks need the open box, so they run in the closer's callback. A failing QVERIFY
        // there would leave just the callback and not the test, so faults are gathered and judged
        // once the box has closed.
        BoxCloser closer([&faults](const SeenBox& seen) {
            auto& box = *qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The name Qt itself gives to the label that holds a message box's text. Its word wrap
            // is switched on when the box finds the text too wide, which the fitted lines are
            // there to prevent.
            const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
            // The same limit as in FitToScreen, and it has to change together with it. A work area
            // 800 pixels wide gives 400, one of 1920 gives 500.
            const int widest = std::min(box.screen()->availableGeometry().width() / 2, 500);
            if (!label || label->wordWrap())
                faults << "the box wrapped the text itself";
            if (box.width() > widest)
                faults << QString("the box is %1 wide, wider than %2").arg(box.width()).arg(widest);
            const QStringList lines = seen.text.split('\n');
            // Looks at each line that has another after it; a message on one line has no break to
            // check.
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                // The line with the first word of the next one, as it would read without the
                // break. The next line loses its marks first, because its opening mark would
                // otherwise be taken along with the word.
                const QString joined = lines[i] + ' ' + Unmarked(lines[i + 1]).section(' ', 0, 0);
                const int needed = MinimumBoxWidth(box, joined);
                // If this longer line still fits the widest box, the break came a word too early.
                if (needed <= widest)
                    faults << QString("\"%1\" takes a box %2 wide, and the box may be %3 wide")
                                  .arg(Unmarked(joined))
                                  .arg(needed)
                                  .arg(widest);
            }
        });
        QTest::mouseClick(&Control<QPushButton>("Button1"), Qt::LeftButton);
        // Without a box there would be no faults either, so this has to hold before the empty list
        // proves anything.
        QVERIFY(closer.Seen().shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }

    // The typed text shows in the quotes: right-to-left input in its own
    // reading order, the message left to right around it; a NUL written
    // visibly, with the whole message after it.
    void errorBoxShowsTheTypedTextInItsQuotes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("quoted");
        const QString hebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD 12");
        QTest::newRow("right to left") << hebrew << hebrew;
        // The text is put together from parts because a string literal would end at the NUL. Five
        // characters are typed, and the box shows six: the NUL appears as a backslash and a zero.
        QTest::newRow("NUL") << QString("207") + QChar(0) + "x" << QString("207\\0x");
    }

    void errorBoxShowsTheTypedTextInItsQuotes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, quoted);
        QVERIFY(Activate(Window(*Form1)));
        Control<QLineEdit>("Edit1").setText(typed);
        Control<QLineEdit>("Edit2").setText("1");
        SeenBox box;
        {
            BoxCloser closer;
            QTest::mouseClick(&Control<QPushButton>("Button1"), Qt::LeftButton);
            box = closer.Seen();
        }
        // Compared with its marks, as they are what is tested: the left-to-right mark opens the
        // line, and the isolate lies inside the quotation marks, which so keep the direction of
        // the message.
        QCOMPARE(box.text,
                 QString(u'\u200E') + "'" + QChar(0x2068) + quoted + QChar(0x2069) +
                     "' is not a valid floating point value.");
    }

    // Error box after error box, the heap stays as it was: a box frees all it
    // made, and what it draws from caches is found there again next time.
    // On X11 only: there the style draws an icon on the box's OK button.
    void errorBoxesLeaveTheHeapFlat()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("runs on the xcb platform (window_tests_x11_error_boxes)");
        QVERIFY(Activate(Window(*Form1)));
        Control<QLineEdit>("Edit1").setText("5");
        Control<QLineEdit>("Edit2").setText("0");
        // Stops with false at the first click that brings up no box, so that a run without boxes
        // is not taken for a flat heap.
        const auto showBoxes = [](int count) {
            for (int i = 0; i < count; ++i) {
                BoxCloser closer;
                QTest::mouseClick(&Control<QPushButton>("Button1"), Qt::LeftButton);
                if (!closer.Seen().shown)
                    return false;
            }
            return true;
        };
        // The first boxes fill the caches of fonts, styles and glyphs.
        QVERIFY(showBoxes(50));
        // The bytes malloc has handed out and not got back, as glibc counts them.
        const std::size_t before = mallinfo2().uordblks;
        // Enough to make the heap's own movement small: 50 KB over 1000 boxes is about 50 bytes
        // per box, well below the limit of 400, while a kept pixmap of 16 * 16 * 4 = 1024 bytes
        // lies well above it.
        constexpr int boxes = 1000;
        QVERIFY(showBoxes(boxes));
        // Converted before the subtraction: the counts are unsigned, and a heap that shrank would
        // otherwise give a huge number.
        const double grownPerBox = (double(mallinfo2().uordblks) - double(before)) / boxes;
        qInfo("heap in use: %zu bytes before, %+.1f bytes per error box over %d boxes", before, grownPerBox, boxes);
        // The heap moves by some 50 KB either way between measurements; a
        // 16 x 16 pixmap kept for each box is 1 KB per box.
        QVERIFY2(grownPerBox < 400, qPrintable(QString::number(grownPerBox) + " bytes per box"));
    }

    // A single-line edit takes the first line of a paste, where the cursor is.
    void aPasteIntoAnEditTakesItsFirstLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::newRow("three lines") << "" << 0 << "207\n68.1\nmore"
                                     << "207";
        // Pasted between "a" and "b": the text ends before the CR, which must not get into the
        // edit either, and "b" stays behind the pasted part.
        QTest::newRow("CR LF, inside a text") << "ab" << 1 << "207\r\n68.1"
                                              << "a207b";
        QTest::newRow("one line") << "1" << 1 << "07"
                                  << "107";
        // The first line is the empty one before the line break, so nothing is inserted; the edit
        // does not go looking for the first line with text.
        QTest::newRow("first line empty") << "5" << 1 << "\n68.1"
                                          << "5";
    }

    void aPasteIntoAnEditTakesItsFirstLine()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QVERIFY(Activate(Window(*Form1)));
        QLineEdit& edit = Control<QLineEdit>("Edit1");
        edit.setText(before);
        edit.setFocus();
        edit.setCursorPosition(cursor);
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(&edit, QKeySequence::Paste);
        QCOMPARE(edit.text(), after);
        // What stood to the right of the cursor still does, so the cursor is that many characters
        // from the end. For "ab" with the cursor at 1, one character is to its right, and in
        // "a207b" the cursor is at 5 - 1 = 4.
        QCOMPARE(edit.cursorPosition(), after.size() - (before.size() - cursor));
    }

    void tabVisitsMemoButtonAndEditsAndNeverTheHiddenButton()
    {
        QVERIFY(Activate(Window(*Form1)));
        Control<QPlainTextEdit>("Memo1").setFocus(Qt::OtherFocusReason);
        QVERIFY(Control<QPlainTextEdit>("Memo1").hasFocus());
        // Sends each Tab to whichever widget has the focus by then, and goes one step beyond the
        // full round to show that the order closes on itself.
        for (const char* next : {"Button1", "Edit1", "Edit2", "Memo1", "Button1"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString(next));
        }
        for (const char* previous : {"Memo1", "Edit2", "Edit1", "Button1"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString(previous));
        }
        QVERIFY(Control<QPushButton>("Button1").hasFocus());
        // A plain text edit inserts a tab character by default; here the key must only move the
        // focus.
        QVERIFY(!Control<QPlainTextEdit>("Memo1").toPlainText().contains('\t'));
    }

    void enterMakesANewLineInTheMemoRunsNothingInAnEditAndActivatesAFocusedButton()
    {
        QVERIFY(Activate(Window(*Form1)));
        SetDecimalSeparator(".");
        Control<QLineEdit>("Edit1").setText("207");
        Control<QLineEdit>("Edit2").setText("68.1");
        // A calculation replaces the memo's lines, so this line survives only if Enter in the
        // edits starts none. Both Enter keys are tried, Key_Enter being the one on the number pad.
        SetLines(Form1->Memo1->Lines(), {"untouched"});
        for (const char* edit : {"Edit1", "Edit2"}) {
            Control<QLineEdit>(edit).setFocus();
            QTest::keyClick(&Control<QLineEdit>(edit), Qt::Key_Return);
            QTest::keyClick(&Control<QLineEdit>(edit), Qt::Key_Enter);
        }
        QCOMPARE(Lines(Form1->Memo1->Lines()), QStringList({"untouched"}));

        // Enter on the focused "calculate" activates it, as Space does.
        QPushButton& calculate = Control<QPushButton>("Button1");
        calculate.setFocus();
        QTest::keyClick(&calculate, Qt::Key_Return);
        QCOMPARE(Lines(Form1->Memo1->Lines()), QStringList({"55.1329989851134", "Round - 55 Ohm"}));
        SetLines(Form1->Memo1->Lines(), {"untouched"});

        QPlainTextEdit& memo = Control<QPlainTextEdit>("Memo1");
        memo.setFocus();
        memo.moveCursor(QTextCursor::Start);
        // At the end of the first line, not of the document: the memo's text ends with a line
        // break, so from the very end Return would leave an empty line between the two.
        memo.moveCursor(QTextCursor::EndOfLine);
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, "typed");
        QCOMPARE(Lines(Form1->Memo1->Lines()), QStringList({"untouched", "typed"}));
    }

    void windowIsAFixedSizeNormalWindowWithACloseBox()
    {
        QWidget& window = Window(*Form1);
        QCOMPARE(window.windowTitle(), QString(" cable impedance calculator"));
        QCOMPARE(window.windowType(), Qt::Window);
        QVERIFY(!window.parentWidget());
        // A transient parent would tie the window to another one, as a dialog is tied to its
        // owner.
        QVERIFY(!window.windowHandle()->transientParent());
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        const QSize size = window.size();
        QCOMPARE(window.minimumSize(), size);
        QCOMPARE(window.maximumSize(), size);
        // With the minimum and maximum size equal, a request for twice the size must change
        // nothing.
        window.resize(size * 2);
        QCOMPARE(window.size(), size);
    }

    void windowOpensCentredOnTheScreen()
    {
        QWidget& window = Window(*Form1);
        const QRect screen = window.screen()->availableGeometry();
        const QRect frame = window.frameGeometry();
        // One pixel of tolerance, because the space left over cannot always be halved: a frame 191
        // wide on a screen of 800 leaves 609, which is 304 on one side and 305 on the other.
        QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 1 &&
                     qAbs(frame.center().y() - screen.center().y()) <= 1,
                 qPrintable(QString("window at %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(screen.width())
                                .arg(screen.height())));
    }

    // QT_SCALE_FACTOR=2 doubles the device pixels: 382 x 252.
    void clientAreaInDevicePixels()
    {
        const double factor =
            qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
        QWidget& window = Window(*Form1);
        // Compared as fractions, since a factor need not give whole pixels: at 1.25, 191 x 126
        // becomes 238.75 x 157.5.
        QCOMPARE(QSizeF(window.size()) * window.devicePixelRatioF(), QSizeF(191, 126) * factor);
        QCOMPARE(QSizeF(Control<QPlainTextEdit>("Memo1").size()) * window.devicePixelRatioF(),
                 QSizeF(185, 89) * factor);
    }

    void looksAsDesigned()
    {
        QWidget& window = Window(*Form1);
        QVERIFY(window.autoFillBackground());
        QCOMPARE(window.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
        QCOMPARE(window.font().pixelSize(), 11);
        // tools/install-deps.sh installs Tahoma (fonts-wine).
        QCOMPARE(QFontInfo(window.font()).family(), QString("Tahoma"));
        QCOMPARE(Control<QLabel>("Label1").font(), window.font());
        QCOMPARE(Control<QLabel>("Label1").textFormat(), Qt::PlainText);
        QVERIFY(QFile::exists(":/icons/MAINICON"));
        QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>({QSize(24, 24)}));
        // The pixels the program carries are those of the drawing.
        const QImage drawn = QImage(CABLE_ICON_IMAGE).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!drawn.isNull());
        // Both images are brought to the same pixel format first, because the one that comes back
        // from the pixmap need not have the format of the file.
        QCOMPARE(QApplication::windowIcon()
                     .pixmap(QSize(24, 24))
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 drawn);
        QCOMPARE(QApplication::applicationVersion(), QString("1.0.0.0"));
    }

    // The controls show the form's font; the error box and the context
    // menus of the edits and the memo stay in the system's.
    void errorBoxAndContextMenusKeepTheSystemFont()
    {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // If the two fonts were equal, the comparisons below would pass whichever of them was
        // used.
        QVERIFY(system != Window(*Form1).font());
        // The caller owns a menu made this way, hence the unique_ptr.
        const std::unique_ptr<QMenu> editMenu(Control<QLineEdit>("Edit1").createStandardContextMenu());
        const std::unique_ptr<QMenu> memoMenu(Control<QPlainTextEdit>("Memo1").createStandardContextMenu());
        for (QMenu* menu : {editMenu.get(), memoMenu.get()}) {
            menu->ensurePolished();  // as showing it does
            QCOMPARE(menu->font(), system);
        }

        QVERIFY(Activate(Window(*Form1)));
        Control<QLineEdit>("Edit1").setText("x");
        SeenBox box;
        {
            BoxCloser closer;
            QTest::mouseClick(&Control<QPushButton>("Button1"), Qt::LeftButton);
            box = closer.Seen();
        }
        QVERIFY(box.shown);
        QCOMPARE(box.font, system);
        QCOMPARE(box.buttonFont, system);
    }

    void textsFitTheirControls()
    {
        QLabel& label = Control<QLabel>("Label1");
        QVERIFY2(label.width() >= label.fontMetrics().horizontalAdvance(label.text()),
                 qPrintable(QString("label %1 wide, text %2")
                                .arg(label.width())
                                .arg(label.fontMetrics().horizontalAdvance(label.text()))));
        // A label wide enough for its text must not reach under the edit beside it.
        QVERIFY(label.geometry().right() < Control<QLineEdit>("Edit1").geometry().left());

        QPushButton& button = Control<QPushButton>("Button1");
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        // The part of the button the style leaves for its text, borders taken off; the button's
        // full width would make the check too lenient.
        const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
        QVERIFY(contents.width() >= button.fontMetrics().horizontalAdvance(button.text()));
    }

    void decimalSeparatorIsReadAtStartAndOnLocaleChange()
    {
        // Without the locale the test would show nothing: it fails.
        locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
        QVERIFY2(german != nullptr,
                 "the locale de_DE.UTF-8 is not available (ctest builds one with localedef into LOCPATH)");
        // Made just to see whether the locale exists; the backend makes its own when it reads the
        // symbol.
        freelocale(german);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "de_DE.UTF-8");
        // A new process shows the separator as read at the start; the rest of the test covers a
        // change while the program runs.
        const ChildResult started = RunChild(ThisProgram(), "separator", environment);
        QCOMPARE(started.exitCode, 0);
        QCOMPARE(started.out, QString(",\n"));

        const QByteArray saved = qgetenv("LC_ALL");
        // Kept apart from the value, because a variable that is set but empty is not the same as
        // one that is unset, and qgetenv gives an empty result for both.
        const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
        SetDecimalSeparator(".");
        qputenv("LC_ALL", "de_DE.UTF-8");
        QCoreApplication::processEvents();
        QCOMPARE(QString::fromStdString(DecimalSeparator()), QString("."));  // read on the event only
        // Sent straight to the application object, whose event handler calls the settings
        // callback. The backend then reads the locale from the environment, so changing LC_ALL is
        // enough and the process's C locale stays as it was.
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &change);
        QCOMPARE(QString::fromStdString(DecimalSeparator()), QString(","));

        // A second change shows that the symbol is read anew on the event and not kept from the
        // first.
        qputenv("LC_ALL", "C");
        QCoreApplication::sendEvent(qApp, &change);
        QCOMPARE(QString::fromStdString(DecimalSeparator()), QString("."));

        // The following tests run with the process's own setting again.
        wasSet ? qputenv("LC_ALL", saved) : qunsetenv("LC_ALL");
        // Restoring the variable alone would leave the separator of the "C" locale in place; the
        // event brings it in line.
        QCoreApplication::sendEvent(qApp, &change);
    }

    void titleComesFromTheExecutablesFileName()
    {
        QCOMPARE(Application->Title(), ApplicationTitleFromPath(ThisProgram().toStdString()));
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        // Capitals come out as "Calc", while "my.tool" loses everything from its dot and keeps its
        // small first letter.
        const std::pair<const char*, const char*> copies[] = {{"CALC", "Calc"}, {"my.tool", "my"}};
        for (const auto& [name, title] : copies) {
            const QString copy = directory.filePath(name);
            // A copy and not a symbolic link, since ExecutablePath gives the name of the file a
            // link leads to. QFile::copy takes the permissions along, so the copy can be run.
            QVERIFY(QFile::copy(ThisProgram(), copy));
            const ChildResult child = RunChild(copy, "title");
            QCOMPARE(child.exitCode, 0);
            QCOMPARE(child.out, QString(title) + '\n');
        }
    }

    void aFaultyDefinitionEndsTheStartWithItsLine()
    {
        const ChildResult child = RunChild(ThisProgram(), "faulty-definition");
        QVERIFY(child.finished);
        // The start has to end with an exit code of its own and not in a crash, which would count
        // as CrashExit.
        QCOMPARE(child.status, QProcess::NormalExit);
        QCOMPARE(child.exitCode, EXIT_FAILURE);
        const QString message = "TFAULTY line 4: unknown property 'Colour'";
        const QString title = QString::fromStdString(Application->Title());
        // Looks for the line within standard error, where the libraries may write too; standard
        // output is compared as a whole.
        QVERIFY2(child.err.contains(title + ": " + message + '\n'), qPrintable(child.err));
        QCOMPARE(Unmarked(child.out), "box [" + title + "] " + message + '\n');  // "'" is below ".": no full stop added
    }

    void closingTheMainFormEndsTheMessageLoop()
    {
        const ChildResult child = RunChild(ThisProgram(), "close-main-form");
        // This fails if closing the window leaves the loop running, because the child then
        // outlasts the time limit.
        QVERIFY(child.finished);
        QCOMPARE(child.status, QProcess::NormalExit);
        QCOMPARE(child.exitCode, 0);
        QCOMPARE(child.out, QString("the message loop ended\n"));
    }
};

int main(int argc, char** argv)
{
    // Set before Initialize, so that the handler is in place from the start: the separator child
    // prints the locale's symbol without sending a LocaleChange event itself.
    Application->OnSettingsChange = ReadRegionalSettings;
    Application->Initialize();
    const QByteArray role = qgetenv(childVariable);
    int status = EXIT_FAILURE;
    if (role.isEmpty()) {
        // Lives in this block, so the test object is gone before Shutdown takes the application
        // object down.
        WindowTest test;
        status = QTest::qExec(&test, argc, argv);
    } else {
        status = RunAsChild(role);
    }
    // The last step that may involve Qt: it destroys the application object or, under Wayland,
    // ends the process right here. The status is handed over for that case, in which the return
    // below is not reached.
    Application->Shutdown(status);
    return status;
}

#include "window_test.moc"
