#include "Functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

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

} // namespace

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
