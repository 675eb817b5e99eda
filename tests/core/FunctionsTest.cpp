#include "Functions.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// Referred to weakly, so this test does not itself pull the start-up code in: the
// address is null unless the build keeps it in every program of its own accord.
extern "C" __attribute__((weak)) const char PeltaroFloatingPointStartUp;

using namespace peltaro;

TEST(Folders, ProgramResourceAndDataFolders)
{
    TestHome Home;
    InitPaths();
    EXPECT_EQ(ExeName, QCoreApplication::applicationFilePath());
    EXPECT_EQ(AppPath, QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(ResourcePath, AppPath + "Resource/");
    EXPECT_EQ(DataPath, Home.Documents() + "/Quorinex Peltaro/");
    EXPECT_TRUE(QDir(DataPath).exists());
}

// What the autostart entry starts and where the import finds the converter.
TEST(Folders, TheProgramFileIsWhereTheSystemNamesItNowUnlessItIsGone)
{
    TestHome Home;
    const QString Start = Home.Path() + "/app/peltaro";
    const QString Moved = Home.Path() + "/moved app/peltaro";
    QDir().mkpath(QFileInfo(Moved).absolutePath());
    QFile Program(Moved);
    ASSERT_TRUE(Program.open(QIODevice::WriteOnly));
    Program.close();
    QDir().mkpath(Home.Path() + "/a folder");
    const struct {
        const char *What;
        QString Now, Expected;
    } Cases[] = {
        {"moved while it ran", Moved, Moved},
        {"replaced by an upgrade", Start + " (deleted)", Start},
        {"moved, then replaced", Moved + " (deleted)", Start},
        {"its name unreadable", QString(), Start},
        {"named where nothing is", Home.Path() + "/gone/peltaro", Start},
        {"named where a folder is", Home.Path() + "/a folder", Start},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(ProgramFileNow(Start, C.Now), C.Expected) << C.What;
}
TEST(Folders, ASecondStartLeavesTheDataFolderAndItsFilesAlone)
{
    TestHome Home;
    InitPaths();
    {
        QFile F(DataPath + "Configures.xml");
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("kept");
    }
    InitPaths();
    QFile F(DataPath + "Configures.xml");
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), "kept");
}

TEST(Folders, AMissingDocumentsFolderIsMadeToo)
{
    // A new account often has no documents folder; without one no exit could save.
    TestHome Home;
    ASSERT_TRUE(QDir(Home.Documents()).removeRecursively());
    InitPaths();
    EXPECT_EQ(DataPath, Home.Documents() + "/Quorinex Peltaro/");
    EXPECT_TRUE(QDir(DataPath).exists());
}

TEST(MessageBox, FlagsChooseButtonsIconAndDefault)
{
    using SB = QMessageBox::StandardButton;
    struct Case {
        UINT Flags;
        std::vector<SB> Buttons;
        QMessageBox::Icon Icon;
        SB Default;
    } Cases[] = {
        {MB_OK, {SB::Ok}, QMessageBox::NoIcon, SB::Ok},
        {MB_OKCANCEL | MB_ICONQUESTION, {SB::Ok, SB::Cancel}, QMessageBox::Question, SB::Ok},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON3, {SB::Abort, SB::Retry, SB::Ignore}, QMessageBox::Critical,
         SB::Ignore},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, {SB::Yes, SB::No, SB::Cancel}, QMessageBox::Warning, SB::No},
        {MB_YESNO | MB_ICONASTERISK | MB_DEFBUTTON2, {SB::Yes, SB::No}, QMessageBox::Information, SB::No},
        {MB_RETRYCANCEL | MB_ICONWARNING | MB_TOPMOST, {SB::Retry, SB::Cancel}, QMessageBox::Warning, SB::Retry},
        {MB_YESNO | MB_DEFBUTTON3, {SB::Yes, SB::No}, QMessageBox::NoIcon, SB::Yes},  // no third button
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Flags);
        const auto Box = CreateMsgBox("Text <b>as typed</b>", C.Flags);
        EXPECT_EQ(Box->windowTitle(), "Quorinex Peltaro");
        EXPECT_EQ(Box->text(), "Text <b>as typed</b>");
        EXPECT_EQ(Box->textFormat(), Qt::PlainText);
        EXPECT_EQ(Box->icon(), C.Icon);
        ASSERT_EQ(Box->buttons().size(), static_cast<qsizetype>(C.Buttons.size()));
        for (SB B : C.Buttons)
            EXPECT_NE(Box->button(B), nullptr) << B;
        EXPECT_EQ(Box->defaultButton(), Box->button(C.Default));
        EXPECT_EQ(Box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), (C.Flags & MB_TOPMOST) != 0);
    }
}

TEST(MessageBox, TheButtonPressedGivesItsCode)
{
    using SB = QMessageBox::StandardButton;
    struct Case {
        UINT Flags;
        SB Press;
        int Code;
    } Cases[] = {
        {MB_OK, SB::Ok, IDOK},
        {MB_OKCANCEL, SB::Cancel, IDCANCEL},
        {MB_ABORTRETRYIGNORE, SB::Abort, IDABORT},
        {MB_ABORTRETRYIGNORE, SB::Retry, IDRETRY},
        {MB_ABORTRETRYIGNORE, SB::Ignore, IDIGNORE},
        {MB_YESNO, SB::Yes, IDYES},
        {MB_YESNO, SB::No, IDNO},
        {MB_YESNOCANCEL, SB::Cancel, IDCANCEL},
    };
    for (const Case &C : Cases) {
        const auto Box = CreateMsgBox("?", C.Flags);
        Box->button(C.Press)->click();
        EXPECT_EQ(MsgBoxResult(*Box), C.Code) << C.Flags << ' ' << C.Press;
    }
    const auto Unanswered = CreateMsgBox("?", MB_YESNO);
    EXPECT_EQ(MsgBoxResult(*Unanswered), IDCANCEL);
}

TEST(MessageBox, AShortMessageLeavesRoomForTheWholeTitle)
{
    // A window manager cuts a title that does not fit beside the frame's icon and its
    // buttons: an alert of a few words must not show as "Qu...ro". The title bar is
    // taken as the title in bold plus an icon and three buttons as wide as a line is high.
    for (const char *Text : {"Timer alarm", "Tea is ready", "?"}) {
        SCOPED_TRACE(Text);
        const auto Box = CreateMsgBox(Text, MB_ICONINFORMATION);
        Box->show();
        QCoreApplication::processEvents();
        QFont TitleFont = Box->font();
        TitleFont.setBold(true);
        const QFontMetrics Metrics(TitleFont);
        EXPECT_GE(Box->width(), Metrics.horizontalAdvance(Box->windowTitle()) + 4 * Metrics.height());
        Box->hide();
    }
}

namespace {

// The field's lines, read back into the text's paragraphs: each paragraph is one line
// or, past Most characters, lines of at most Most characters that join up to it. The
// field lays out a paragraph whole, and one of a megabyte takes it many seconds.
void ExpectParagraphsSplitWithin(const QString &Shown, const QString &Text, qsizetype Most)
{
    const QStringList Lines = Shown.split(QLatin1Char('\n'));
    qsizetype Line = 0;
    for (const QString &Paragraph : Text.split(QLatin1Char('\n'))) {
        QString Joined;
        qsizetype Parts = 0;
        do {
            ASSERT_LT(Line, Lines.size()) << "the field ends early";
            EXPECT_LE(Lines[Line].size(), Most) << "line " << Line;
            if (Lines[Line].size() > Most)
                return;
            // A part ends at a blank where the paragraph has one near its end.
            if (Joined.size() + Lines[Line].size() < Paragraph.size() && Paragraph.contains(QLatin1Char(' '))) {
                EXPECT_TRUE(Lines[Line].endsWith(QLatin1Char(' '))) << "line " << Line << " cut inside a word";
            }
            Joined += Lines[Line++];
            ++Parts;
        } while (Joined.size() < Paragraph.size());
        ASSERT_TRUE(Joined == Paragraph) << "a paragraph changed, near line " << Line;
        if (Paragraph.size() <= Most) {
            EXPECT_EQ(Parts, 1) << "a short paragraph was split, line " << Line;
        }
    }
    EXPECT_EQ(Line, Lines.size()) << "lines after the text's end";
}

QString AccessibleName(QObject *Object)
{
    QAccessibleInterface *Interface = QAccessible::queryAccessibleInterface(Object);
    return Interface ? Interface->text(QAccessible::Name) : QString();
}

} // namespace

TEST(MessageBox, AHugeTextScrollsInsideABoxThatFitsTheScreen)
{
    // A hand-edited alarm may hold a megabyte of text, in one paragraph or in many lines.
    const QString Words = QStringLiteral("tea is ready ").repeated(80'000);
    const QString Lines = QStringLiteral("line of an alarm text\n").repeated(48'000);
    const QString Unbroken = QString(1'000'000, QLatin1Char('x'));
    const QString Mixed = QStringLiteral("\nTea is ready.\n\n") + QStringLiteral("and the kettle ").repeated(20'000) +
                          QStringLiteral("\n") + QString(10'000, QLatin1Char('y')) + QStringLiteral("\nshort\n") +
                          QStringLiteral("word ").repeated(100'000);
    const struct {
        const QString *Text;
        QString Name;  // what a screen reader names the field by
    } Cases[] = {
        {&Words, QStringLiteral("tea is ready ").repeated(8).left(100) + QChar(0x2026)},
        {&Lines, QStringLiteral("line of an alarm text") + QChar(0x2026)},
        {&Unbroken, QString(100, QLatin1Char('x')) + QChar(0x2026)},
        {&Mixed, QStringLiteral("Tea is ready.") + QChar(0x2026)},
    };
    for (const auto &C : Cases) {
        const QString &Text = *C.Text;
        SCOPED_TRACE(Text.left(16).toStdString());
        ASSERT_GE(Text.size(), 500'000);
        const auto Box = CreateMsgBox(Text, MB_ICONINFORMATION);
        Box->show();
        QCoreApplication::processEvents();
        const QRect Area = Box->screen()->availableGeometry();
        EXPECT_LE(Box->frameGeometry().height(), Area.height());
        EXPECT_LE(Box->frameGeometry().width(), Area.width());
        EXPECT_TRUE(Area.contains(Box->frameGeometry()));
        auto *Field = Box->findChild<QPlainTextEdit *>(QStringLiteral("MsgBoxText"));
        ASSERT_NE(Field, nullptr);
        EXPECT_TRUE(Field->isVisible());
        // The whole text, as typed; a paragraph longer than a few thousand characters
        // is shown in parts, each on a line of its own, and no more of them than needed.
        const QString Shown = Field->toPlainText();
        ExpectParagraphsSplitWithin(Shown, Text, 4096);
        EXPECT_LT(Shown.count(QLatin1Char('\n')) - Text.count(QLatin1Char('\n')), Text.size() / 2000);
        EXPECT_EQ(AccessibleName(Field), C.Name);
        EXPECT_TRUE(Field->isReadOnly());
        EXPECT_GT(Field->verticalScrollBar()->maximum(), 0) << "it scrolls";
        EXPECT_EQ(Box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->isVisible(), false);
        // Enter still answers the box with its OK button.
        QWidget *Focus = Box->focusWidget() ? Box->focusWidget() : Box.get();
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier), Release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Focus, &Press);
        QApplication::sendEvent(Focus, &Release);
        EXPECT_FALSE(Box->isVisible());
        EXPECT_EQ(MsgBoxResult(*Box), IDOK);
    }
    // An ordinary box is named by its text, through its label.
    const auto Ordinary = CreateMsgBox(QStringLiteral("Tea is ready."), MB_ICONINFORMATION);
    EXPECT_EQ(AccessibleName(Ordinary->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))), QStringLiteral("Tea is ready."));
}

TEST(MessageBox, ATextThatFitsIsTheBoxsOwnLabel)
{
    // Up to what the screen holds the box keeps its usual form; past it, the text scrolls.
    const auto Box = CreateMsgBox(QStringLiteral("line\n").repeated(5), MB_ICONINFORMATION);
    EXPECT_EQ(Box->text(), QStringLiteral("line\n").repeated(5));
    EXPECT_EQ(Box->findChild<QPlainTextEdit *>(QStringLiteral("MsgBoxText")), nullptr);

    const int Lines = Box->screen()->availableGeometry().height() / QFontMetrics(Box->font()).lineSpacing();
    const auto Tall = CreateMsgBox(QStringLiteral("line\n").repeated(Lines), MB_ICONINFORMATION);
    EXPECT_TRUE(Tall->text().isEmpty());
    EXPECT_NE(Tall->findChild<QPlainTextEdit *>(QStringLiteral("MsgBoxText")), nullptr);
    Tall->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Tall->screen()->availableGeometry().contains(Tall->frameGeometry()));
}

TEST(MessageBox, TheHookAnswersInsteadOfABox)
{
    QString SeenText;
    UINT SeenFlags = 0;
    SetMsgBoxHook([&](const QString &Text, UINT Flags) {
        SeenText = Text;
        SeenFlags = Flags;
        return IDNO;
    });
    EXPECT_EQ(MsgBox(0, "Replace it?", MB_YESNO | MB_ICONQUESTION), IDNO);
    SetMsgBoxHook({});
    EXPECT_EQ(SeenText, "Replace it?");
    EXPECT_EQ(SeenFlags, MB_YESNO | MB_ICONQUESTION);
}

TEST(StartUpSwitch, WholeArgumentInAnyLetterCase)
{
    struct Case {
        QStringList Arguments;
        bool Expected;
    } Cases[] = {
        {{"peltaro"}, false},
        {{"peltaro", "/StartUp"}, true},
        {{"peltaro", "/startup"}, true},
        {{"peltaro", "/STARTUP"}, true},
        {{"peltaro", "-x", "/StartUp", "more"}, true},
        {{"peltaro", "one", "two", "/startUP"}, true},
        {{"peltaro", "/StartUpNow"}, false},
        {{"peltaro", "StartUp"}, false},
        {{"peltaro", " /StartUp"}, false},
        {{"/StartUp"}, false},  // the program path itself is no argument
        {{}, false},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(IsStartUpLaunch(C.Arguments), C.Expected) << C.Arguments.join(' ').toStdString();
}

namespace {

constexpr unsigned AllSseMasks = 0x1F80;  // invalid, denormal, zero divide, overflow, underflow, inexact
constexpr unsigned AllX87Masks = 0x3F;    // the same six

struct TFloatingPointMode {
    int Enabled = 0;  // the exceptions that fenv reports unmasked
    unsigned SseMasks = 0;
    unsigned X87Masks = 0;

    bool AllMasked() const
    {
#if defined(__x86_64__) || defined(__i386__)
        return Enabled == 0 && SseMasks == AllSseMasks && X87Masks == AllX87Masks;
#else
        return Enabled == 0;
#endif
    }
};

TFloatingPointMode ReadFloatingPointMode()
{
    TFloatingPointMode Mode;
    Mode.Enabled = fegetexcept();
#if defined(__x86_64__) || defined(__i386__)
    Mode.SseMasks = _mm_getcsr() & AllSseMasks;
    unsigned short X87Control = 0;
    asm volatile("fnstcw %0" : "=m"(X87Control));
    Mode.X87Masks = X87Control & AllX87Masks;
#endif
    return Mode;
}

// Unmasks all six exceptions in both units, the pending flags cleared first so that
// nothing traps at once.
void UnmaskFloatingPointExceptions()
{
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() & ~(AllSseMasks | 0x3Fu));  // the masks and the flags raised
    asm volatile("fnclex");
    unsigned short X87Control = 0;
    asm volatile("fnstcw %0" : "=m"(X87Control));
    X87Control &= static_cast<unsigned short>(~AllX87Masks);
    asm volatile("fldcw %0" : : "m"(X87Control));
#endif
}

// The test's own way back to a fully masked unit, for when the routine fails.
void MaskAgain()
{
    fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | AllSseMasks);
    unsigned short X87Control = 0;
    asm volatile("fnstcw %0" : "=m"(X87Control));
    X87Control |= AllX87Masks;
    asm volatile("fldcw %0" : : "m"(X87Control));
#endif
}

} // namespace

// The start-up's routine, referred to weakly for the same reason.
namespace peltaro {
__attribute__((weak)) void MaskFloatingPointExceptions();
}

TEST(FloatingPoint, EveryExceptionIsMaskedFromTheStart)
{
    ASSERT_NE(&PeltaroFloatingPointStartUp, nullptr) << "the start-up code was left out of the program";
    ASSERT_NE(&peltaro::MaskFloatingPointExceptions, nullptr);
    // This platform starts a process with every exception masked, so the routine's work
    // shows only after everything has been unmasked.
    UnmaskFloatingPointExceptions();
    const TFloatingPointMode Unmasked = ReadFloatingPointMode();
    peltaro::MaskFloatingPointExceptions();
    const TFloatingPointMode Masked = ReadFloatingPointMode();
    if (!Masked.AllMasked())
        MaskAgain();  // so that what follows fails rather than traps

    EXPECT_EQ(Unmasked.Enabled, FE_ALL_EXCEPT) << "the test could not unmask";
    EXPECT_EQ(Masked.Enabled, 0);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(Unmasked.SseMasks, 0u);
    EXPECT_EQ(Unmasked.X87Masks, 0u);
    EXPECT_EQ(Masked.SseMasks, AllSseMasks) << "SSE: invalid, denormal, zero divide, overflow, underflow, inexact";
    EXPECT_EQ(Masked.X87Masks, AllX87Masks) << "x87: the same six";
#endif
    ASSERT_TRUE(Masked.AllMasked());
    volatile double One = 1.0, Zero = 0.0, Huge = std::numeric_limits<double>::max();
    EXPECT_EQ(One / Zero, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(Zero / Zero));
    EXPECT_EQ(Huge * Huge, std::numeric_limits<double>::infinity());
}
