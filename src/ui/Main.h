#pragma once
// The main window: three tabs, the one-second timer that drives the countdown and the
// alarms, the four main-window messages, the alerts, and the notification-area icon.

#include "TickPlayer.h"
#include "WinTypes.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace peltaro {

class AlarmListTab;
class TPeltaro;
class TimerTab;
class OptionsTab;

// Main-window messages (WMAlarm, carrying the due alarm, is declared with the alarms).
constexpr UINT WMTimerAlarm = WM_USER + 1;
constexpr UINT WMFirstShow = WM_USER + 3;
constexpr UINT WMMinimizeToTray = WM_USER + 4;

// Tests decide whether the desktop offers a notification area; unset asks the desktop.
extern std::optional<bool> TrayAvailableOverride;
bool TrayAvailable();

class TfrmQuorinexPeltaro : public QWidget, public TTickTimerReceiver {
public:
    TfrmQuorinexPeltaro();
    ~TfrmQuorinexPeltaro() override;
    TfrmQuorinexPeltaro(const TfrmQuorinexPeltaro &) = delete;
    TfrmQuorinexPeltaro &operator=(const TfrmQuorinexPeltaro &) = delete;

    // One countdown second has passed.
    void OnTickTimer() override;

    // A second start of the program asks for the window: restored, raised and made
    // active, with the tray icon hidden, as a click on the tray icon does.
    void ShowFromOtherInstance();
    // The message loop has ended: no tick, no alert and no tray icon may bring the
    // closing window back while the shut-down runs (its error box has a loop of its own).
    void StopForShutDown();

    HWND Handle() const { return FHandle; }

    // The parts tests drive.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    TimerTab *Timer = nullptr;
    AlarmListTab *AlarmClock = nullptr;
    OptionsTab *OptionsPage = nullptr;
    QTimer *Timer1 = nullptr;
    QSystemTrayIcon *TrayIcon1 = nullptr;
    QMenu *pmTray = nullptr;
    QAction *miTrayOpen = nullptr;
    QAction *miStopSound = nullptr;
    QAction *miTrayExit = nullptr;
    QAction *miTrayCancel = nullptr;

    void Timer1Timer();
    void TrayIcon1Click();
    void TrayIcon1BalloonClick();
    void pmTrayPopup();
    void miStopSoundClick();
    void miTrayExitClick();
    void PlaySoundStopped();

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void WndProc(TMessage &Message);
    void WMTimerAlarmHandler();
    void WMAlarmHandler(WPARAM Alarm);
    void WMFirstShowHandler();
    void WMMinimizeToTrayHandler();
    void ShowBalloonWhenPlaced(int TriesLeft);
    void ShowAlertText(const QString &Text);
    void BringToFront();

    HWND FHandle = 0;
    bool FFirstShow = false;
};

extern TfrmQuorinexPeltaro *frmQuorinexPeltaro;

// Writes or deletes the desktop's autostart entry so that it follows Options.StartUp.
void UpdateAutoStart();
// The autostart entry's file and the program path its Exec line starts.
QString AutoStartFileName();
QString AutoStartExecLine(const QString &ProgramPath);

} // namespace peltaro
