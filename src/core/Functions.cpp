#include "Functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <climits>
#include <vector>

namespace peltaro {

QString ExeName;
QString AppPath;
QString ResourcePath;
QString DataPath;
const QString ProductTitle = QStringLiteral("Quorinex Peltaro");

namespace {

MsgBoxHook ActiveMsgBoxHook;

// The buttons of each MB_* button set, in the order MB_DEFBUTTON* counts them.
std::vector<QMessageBox::StandardButton> ButtonsOf(UINT Flags)
{
    switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case MB_ABORTRETRYIGNORE:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case MB_YESNOCANCEL:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MB_YESNO:
        return {QMessageBox::Yes, QMessageBox::No};
    case MB_RETRYCANCEL:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
        return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconOf(UINT Flags)
{
    switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The widest a box's text runs before it wraps: the message box's own rule.
int TextWidth(const QRect &Area) { return std::min(Area.width() / 2, 500); }

// The most of the screen's free area a box's text may take; the rest is left for
// the title bar, the icon's row of buttons and the margins.
int TextHeight(const QRect &Area) { return Area.height() * 3 / 5; }

// A text taller than the screen allows, as the box would wrap it, is shown in a
// scrolling field instead. Laying out a very long text as the box's label takes
// many seconds and makes the box taller than the screen, with OK out of reach; so a
// text too long to fit whatever its words is not measured at all.
bool NeedsScrolling(const QString &Text, const QFont &Font, const QRect &Area)
{
    constexpr qsizetype TooLongToFit = 16 * 1024;
    if (Text.size() > TooLongToFit)
        return true;
    const QFontMetrics Metrics(Font);
    const QRect Wrapped = Metrics.boundingRect(QRect(0, 0, TextWidth(Area), INT_MAX / 2), Qt::TextWordWrap, Text);
    return Wrapped.height() > TextHeight(Area);
}

// The text with every paragraph longer than Most characters broken into parts of at
// most that length, at a blank where one lies in the part's second half. The field
// lays out only the paragraphs in sight, but each of them whole: a paragraph of a
// megabyte takes seconds to lay out, one word of a megabyte minutes.
QString BreakLongParagraphs(const QString &Text, qsizetype Most)
{
    QString Broken;
    Broken.reserve(Text.size() + Text.size() / Most + 1);
    qsizetype Start = 0;
    for (;;) {
        const qsizetype LineEnd = Text.indexOf(QLatin1Char('\n'), Start);
        const qsizetype End = LineEnd < 0 ? Text.size() : LineEnd;
        while (End - Start > Most) {
            const qsizetype Blank = QStringView(Text).mid(Start + Most / 2, Most / 2).lastIndexOf(QLatin1Char(' '));
            const qsizetype Cut = Blank < 0 ? Start + Most : Start + Most / 2 + Blank + 1;
            Broken += QStringView(Text).mid(Start, Cut - Start);
            Broken += QLatin1Char('\n');
            Start = Cut;
        }
        Broken += QStringView(Text).mid(Start, End - Start);
        if (LineEnd < 0)
            return Broken;
        Broken += QLatin1Char('\n');
        Start = LineEnd + 1;
    }
}

// What a screen reader names the scrolling field by: an ordinary box's label is named by
// its text; a megabyte is no name, so the text's first line, cut short.
QString FieldName(const QString &Text)
{
    constexpr qsizetype Most = 100;
    qsizetype From = 0;
    while (From < Text.size() && Text[From].isSpace())
        ++From;  // a text that starts with empty lines is named by its first words
    QString Start = Text.mid(From, Most);
    if (const qsizetype LineEnd = Start.indexOf(QLatin1Char('\n')); LineEnd >= 0)
        Start.truncate(LineEnd);
    return From + Start.size() < Text.size() ? Start + QStringLiteral("\u2026") : Start;
}

// The whole text in a read-only field in the label's place, as wide as the label
// would be and as high as the screen allows; it scrolls, and its layout is made only
// for the part in sight.
void PutScrolledText(QMessageBox &Box, QGridLayout &Grid, const QString &Text, const QRect &Area)
{
    auto *Label = Box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    int Row = 0, Column = 1, RowSpan = 1, ColumnSpan = 1;
    if (Label != nullptr && Grid.indexOf(Label) >= 0) {
        Grid.getItemPosition(Grid.indexOf(Label), &Row, &Column, &RowSpan, &ColumnSpan);
        Label->hide();
    }
    auto *Field = new QPlainTextEdit(&Box);
    Field->setObjectName(QStringLiteral("MsgBoxText"));
    Field->setAccessibleName(FieldName(Text));
    Field->setReadOnly(true);
    Field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Field->setFrameShape(QFrame::NoFrame);
    Field->viewport()->setAutoFillBackground(false);  // on the box's own colour, as a label is
    Field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // it is used only for a text that does not fit
    Field->setFixedSize(TextWidth(Area), TextHeight(Area));
    Field->setPlainText(BreakLongParagraphs(Text, 4096));
    Grid.addWidget(Field, Row, Column, RowSpan, ColumnSpan);
}

} // namespace

QString ProgramLink = QStringLiteral("/proc/self/exe");

QString ProgramFileNow(const QString &AtStart, const QString &Now)
{
    if (Now.isEmpty() || Now.endsWith(QLatin1String(" (deleted)")) || !QFileInfo(Now).isFile())
        return AtStart;
    return Now;
}

QString ProgramFileNow()
{
    return ProgramFileNow(ExeName, ProgramLink.isEmpty() ? QString() : QFileInfo(ProgramLink).symLinkTarget());
}

QString ResourcePathNow()
{
    if (ExeName.isEmpty())
        return ResourcePath;
    const QString Now = ProgramFileNow();
    return Now == ExeName ? ResourcePath : QFileInfo(Now).absolutePath() + QStringLiteral("/Resource/");
}

void InitPaths()
{
    ExeName = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    AppPath = QFileInfo(ExeName).absolutePath() + QLatin1Char('/');
    ResourcePath = AppPath + QStringLiteral("Resource/");
    DataPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') +
               ProductTitle + QLatin1Char('/');
    // A new account may have no documents folder yet: make it too, or the first
    // exit could not save what the user set.
    QDir().mkpath(DataPath);
}

std::unique_ptr<QMessageBox> CreateMsgBox(const QString &Text, UINT Flags)
{
    auto Box = std::make_unique<QMessageBox>();
    Box->setWindowTitle(ProductTitle);
    // Alarm texts are the user's own words, shown as typed, never as markup.
    Box->setTextFormat(Qt::PlainText);
    const QRect Area = Box->screen() ? Box->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const bool Scrolled = NeedsScrolling(Text, Box->font(), Area);
    if (!Scrolled)
        Box->setText(Text);
    Box->setIcon(IconOf(Flags));
    const std::vector<QMessageBox::StandardButton> Buttons = ButtonsOf(Flags);
    for (QMessageBox::StandardButton B : Buttons)
        Box->addButton(B);
    const std::size_t Default = (Flags & MB_DEFMASK) >> 8;
    Box->setDefaultButton(Buttons[Default < Buttons.size() ? Default : 0]);
    if (Flags & (MB_TOPMOST | MB_SYSTEMMODAL))
        Box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Sized by its text alone, an alert of a few words gets a title bar too narrow for
    // the title beside the frame's icon and buttons, and the window manager cuts it to
    // "Qu...ro". The box is made wide enough for the title in bold and that room; the
    // layout is complete here, as the icon and the buttons are set.
    if (auto *Grid = qobject_cast<QGridLayout *>(Box->layout())) {
        QFont TitleFont = Box->font();
        TitleFont.setBold(true);
        const QFontMetrics Metrics(TitleFont);
        const int TitleBar = Metrics.horizontalAdvance(ProductTitle) + 10 * Metrics.height();
        Grid->addItem(new QSpacerItem(TitleBar, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), Grid->rowCount(), 0,
                      1, Grid->columnCount());
        if (Scrolled)
            PutScrolledText(*Box, *Grid, Text, Area);
    }
    return Box;
}

int MsgBoxResult(const QMessageBox &Box)
{
    switch (Box.standardButton(Box.clickedButton())) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

int MsgBox(HWND Owner, const QString &Text, UINT Flags)
{
    (void)Owner;  // the box is application-modal whoever asks for it
    if (ActiveMsgBoxHook)
        return ActiveMsgBoxHook(Text, Flags);
    // A modal box is shown active and in front; MB_SETFOREGROUND asks nothing more.
    const std::unique_ptr<QMessageBox> Box = CreateMsgBox(Text, Flags);
    Box->exec();
    return MsgBoxResult(*Box);
}

void SetMsgBoxHook(MsgBoxHook Hook) { ActiveMsgBoxHook = std::move(Hook); }

std::optional<QStringList> LaunchArgumentsOverride;

bool IsStartUpLaunch() { return IsStartUpLaunch(LaunchArgumentsOverride ? *LaunchArgumentsOverride : QCoreApplication::arguments()); }

bool IsStartUpLaunch(const QStringList &Arguments)
{
    for (qsizetype I = 1; I < Arguments.size(); ++I)
        if (Arguments[I].compare(QLatin1String("/StartUp"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace peltaro
