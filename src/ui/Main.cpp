#include "Main.h"

#include "AlarmListTab.h"
#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "Functions.h"
#include "ImageResource.h"
#include "MessageWindow.h"
#include "OptionsTab.h"
#include "SystemTime.h"
#include "TimerTab.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>

namespace peltaro {

TfrmQuorinexPeltaro *frmQuorinexPeltaro = nullptr;
std::optional<bool> TrayAvailableOverride;

namespace {

const QString BalloonTitle = QStringLiteral("Quorinex Peltaro");
const QString BalloonText = QStringLiteral("Click here to open the main window.");
constexpr UINT AlertFlags = MB_SETFOREGROUND | MB_TASKMODAL | MB_ICONINFORMATION;
constexpr int BalloonPlaceWaitMs = 50;
constexpr int BalloonPlaceTries = 40;

} // namespace

bool TrayAvailable()
{
    return TrayAvailableOverride ? *TrayAvailableOverride : QSystemTrayIcon::isSystemTrayAvailable();
}

TfrmQuorinexPeltaro::TfrmQuorinexPeltaro()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    frmQuorinexPeltaro = this;
    TickTimerReceiver = this;
    FHandle = AllocateHWnd([this](TMessage &Message) { WndProc(Message); });
    MainWindowHandle = FHandle;

    // The class name a second start of the program asks for.
    setObjectName(QStringLiteral("TfrmQuorinexPeltaro"));
    setWindowTitle(ProductTitle);
    setFont(FaceOrSansSerif(QStringLiteral("Tahoma"), 11));
    setFixedSize(429, 501);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 410, 481);
    PageControl1->setDocumentMode(true);
    Timer = new TimerTab(PageControl1);
    TabSheet1 = Timer;
    AlarmClock = new AlarmListTab(PageControl1);
    TabSheet2 = AlarmClock;
    OptionsPage = new OptionsTab(PageControl1);
    TabSheet3 = OptionsPage;
    PageControl1->addTab(TabSheet1, QStringLiteral("Timer"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Alarm Clock"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Options"));
    PageControl1->setCurrentIndex(0);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);  // so the countdown does not drift
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmQuorinexPeltaro::Timer1Timer);
    Timer1->start();

    pmTray = new QMenu(this);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    miTrayOpen = pmTray->addAction(QStringLiteral("Open ..."));
    miStopSound = pmTray->addAction(QStringLiteral("Stop playing sound"));
    pmTray->addSeparator();
    miTrayExit = pmTray->addAction(QStringLiteral("Exit"));
    pmTray->addSeparator();
    miTrayCancel = pmTray->addAction(QStringLiteral("Cancel"));
    pmTray->setDefaultAction(miTrayOpen);
    connect(miTrayOpen, &QAction::triggered, this, &TfrmQuorinexPeltaro::TrayIcon1Click);
    connect(miStopSound, &QAction::triggered, this, &TfrmQuorinexPeltaro::miStopSoundClick);
    connect(miTrayExit, &QAction::triggered, this, &TfrmQuorinexPeltaro::miTrayExitClick);
    connect(pmTray, &QMenu::aboutToShow, this, &TfrmQuorinexPeltaro::pmTrayPopup);

    TrayIcon1 = new QSystemTrayIcon(QApplication::windowIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(ProductTitle);
    TrayIcon1->setContextMenu(pmTray);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1Click();
    });
    connect(TrayIcon1, &QSystemTrayIcon::messageClicked, this, &TfrmQuorinexPeltaro::TrayIcon1BalloonClick);

    // Centred on the desktop.
    if (const QScreen *Screen = QGuiApplication::primaryScreen())
        move(Screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TfrmQuorinexPeltaro::~TfrmQuorinexPeltaro()
{
    DeallocateHWnd(FHandle);
    if (MainWindowHandle == FHandle)
        MainWindowHandle = 0;
    if (TickTimerReceiver == this)
        TickTimerReceiver = nullptr;
    if (frmQuorinexPeltaro == this)
        frmQuorinexPeltaro = nullptr;
}

void TfrmQuorinexPeltaro::WndProc(TMessage &Message)
{
    switch (Message.Msg) {
    case WMTimerAlarm:
        WMTimerAlarmHandler();
        break;
    case WMAlarm:
        WMAlarmHandler(Message.WParam);
        break;
    case WMFirstShow:
        WMFirstShowHandler();
        break;
    case WMMinimizeToTray:
        WMMinimizeToTrayHandler();
        break;
    default:
        break;
    }
}

void TfrmQuorinexPeltaro::Timer1Timer()
{
    // Exactly one source steps the countdown: the tick sound's device where it plays,
    // this timer with the tick off or with no device that opened.
    if (!TickPlayerClocksCountdown() && TimerRunning && TimerSeconds != 0)
        OnTickTimer();
    const std::int32_t Count = AlarmList.Count();
    if (Count == 0)
        return;
    SYSTEMTIME Now;
    GetLocalTime(Now);
    for (std::int32_t I = 0; I < AlarmList.Count(); ++I)
        AlarmList[I]->OnTimer(Now);
    AlarmClock->RefreshNextAlarm(Now);
}

void TfrmQuorinexPeltaro::OnTickTimer() { Timer->OnTickTimer(); }

void TfrmQuorinexPeltaro::BringToFront()
{
    // The form's show: visible if it was not, raised. A window hidden in the notification
    // area stays hidden and a minimised one minimised; the box comes to the front alone.
    if (!isVisible() && !TrayIcon1->isVisible())
        show();
    raise();
}

void TfrmQuorinexPeltaro::ShowAlertText(const QString &Text)
{
    BringToFront();
    MsgBox(FHandle, Text, AlertFlags);
    StopAlarmSound();
}

void TfrmQuorinexPeltaro::WMAlarmHandler(WPARAM Alarm)
{
    // The alarm may have been deleted between the tick that found it due and now;
    // only an alarm still in the list is alerted.
    const std::int32_t Index = AlarmList.IndexOf(reinterpret_cast<const TPeltaro *>(Alarm));
    if (Index < 0)
        return;
    const TPeltaro *Due = AlarmList[Index];
    // Copied: a box's nested loop may delete the alarm while the box is open.
    const bool Sound = Due->m_Sound, Text = Due->m_Text;
    const std::int32_t SoundIndex = Due->m_SoundIndex, Volume = Due->m_SoundVolume;
    const QString TextString = Due->m_TextString;
    if (Sound)
        PlayAlarmSound(SoundIndex, Volume, nullptr);
    if (Text)
        ShowAlertText(TextString);
}

void TfrmQuorinexPeltaro::WMTimerAlarmHandler()
{
    if (Options.AlertSound) {
        PlayAlarmSound(Options.AlertSoundIndex, Options.AlertSoundVolume, [this] { PlaySoundStopped(); });
        OptionsPage->PlaySoundStarted();
    }
    if (Options.AlertText)
        ShowAlertText(Options.AlertTextString);
}

void TfrmQuorinexPeltaro::PlaySoundStopped() { OptionsPage->PlaySoundStopped(); }

void TfrmQuorinexPeltaro::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (!FFirstShow) {
        FFirstShow = true;
        PostMessage(FHandle, WMFirstShow, 0, 0);
    }
}

void TfrmQuorinexPeltaro::WMFirstShowHandler()
{
    Timer->FirstShow();
    if (!IsStartUpLaunch())
        return;
    if (!TrayAvailable()) {
        // Hidden with no notification area to come back from, the window would be out of reach.
        showMinimized();
        return;
    }
    TrayIcon1->show();
    repaint();
    hide();
}

void TfrmQuorinexPeltaro::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::WindowStateChange && isMinimized() && Options.Tray && TrayAvailable())
        PostMessage(FHandle, WMMinimizeToTray, 0, 0);
    QWidget::changeEvent(Event);
}

void TfrmQuorinexPeltaro::WMMinimizeToTrayHandler()
{
    TrayIcon1->show();
    if (BalloonHintCount < 10) {
        ShowBalloonWhenPlaced(BalloonPlaceTries);
        ++BalloonHintCount;
    }
    hide();
}

void TfrmQuorinexPeltaro::ShowBalloonWhenPlaced(int TriesLeft)
{
    // An icon just shown in an XEmbed notification area has no place on the screen
    // until the area has taken it in; a balloon shown before then points at the
    // screen's top-left corner. It waits a little for the place, then shows anyway.
    if (!TrayIcon1->isVisible())
        return;  // brought back meanwhile
    const QRect Place = TrayIcon1->geometry();
    if ((Place.isEmpty() || Place.topLeft() == QPoint(0, 0)) && TriesLeft > 0) {
        QTimer::singleShot(BalloonPlaceWaitMs, this, [this, TriesLeft] { ShowBalloonWhenPlaced(TriesLeft - 1); });
        return;
    }
    TrayIcon1->showMessage(BalloonTitle, BalloonText, QSystemTrayIcon::Information);
}

void TfrmQuorinexPeltaro::TrayIcon1Click()
{
    TrayIcon1->hide();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmQuorinexPeltaro::TrayIcon1BalloonClick()
{
    BalloonHintCount = 10;  // no balloon again, in this run or later ones
    TrayIcon1Click();       // and it does what it says
}

void TfrmQuorinexPeltaro::pmTrayPopup() { miStopSound->setEnabled(ActiveAlarmPlayer != nullptr); }

void TfrmQuorinexPeltaro::miStopSoundClick() { StopAlarmSound(); }

void TfrmQuorinexPeltaro::miTrayExitClick() { close(); }

void TfrmQuorinexPeltaro::closeEvent(QCloseEvent *Event)
{
    Event->accept();
    OptionsPage->FormClose();
    // Closing the main window ends the program, also when it is hidden in the tray.
    QCoreApplication::quit();
}

void TfrmQuorinexPeltaro::ShowFromOtherInstance()
{
    // Whatever state the window is in (hidden in the tray, minimised, hidden at a start at
    // log-in, shown behind others), it comes back as a click on the tray icon brings it.
    TrayIcon1Click();
}

void TfrmQuorinexPeltaro::StopForShutDown()
{
    Timer1->stop();
    TrayIcon1->hide();
    // Alerts already posted, and those a due alarm would post, are dropped with the handle.
    DeallocateHWnd(FHandle);
    if (MainWindowHandle == FHandle)
        MainWindowHandle = 0;
    FHandle = 0;
}

QString AutoStartFileName()
{
    QString Config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (Config.isEmpty() || !QDir::isAbsolutePath(Config))
        Config = QDir::homePath() + QStringLiteral("/.config");
    return Config + QStringLiteral("/autostart/") + ProductTitle + QStringLiteral(".desktop");
}

QString AutoStartExecLine(const QString &ProgramPath)
{
    // Quoted as the desktop-entry format asks: inside the quotes a backslash escapes
    // ", `, $ and \; then the whole value is escaped as a string, which doubles each
    // backslash again; % starts a field code, so a literal one is doubled.
    QString Quoted;
    for (const QChar C : ProgramPath) {
        if (C == QLatin1Char('"') || C == QLatin1Char('`') || C == QLatin1Char('$') || C == QLatin1Char('\\'))
            Quoted += QLatin1Char('\\');
        Quoted += C;
    }
    QString Value = QLatin1Char('"') + Quoted + QStringLiteral("\" /StartUp");
    QString Escaped;
    for (const QChar C : Value) {
        if (C == QLatin1Char('\\'))
            Escaped += QStringLiteral("\\\\");
        else if (C == QLatin1Char('\n'))
            Escaped += QStringLiteral("\\n");
        else if (C == QLatin1Char('\t'))
            Escaped += QStringLiteral("\\t");
        else if (C == QLatin1Char('\r'))
            Escaped += QStringLiteral("\\r");
        else if (C == QLatin1Char('%'))
            Escaped += QStringLiteral("%%");
        else
            Escaped += C;
    }
    return Escaped;
}

void UpdateAutoStart()
{
    const QString FileName = AutoStartFileName();
    if (!Options.StartUp) {
        QFile::remove(FileName);
        return;
    }
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QSaveFile File(FileName);  // written whole or not at all
    if (!File.open(QIODevice::WriteOnly))
        return;
    // The program folder may have been moved while the program ran: the entry must start
    // it from where it is now.
    const QString Program = ProgramFileNow();
    const QString Entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + ProductTitle +
                          QStringLiteral("\nExec=") + AutoStartExecLine(Program) +
                          QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    File.write(Entry.toUtf8());
    File.commit();
}

} // namespace peltaro
