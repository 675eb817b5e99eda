// The main program for the window benchmarks, started like the real one from beside the
// Resource folder. With "--alarms N" it only writes a settings file holding N alarms
// into the data folder and ends. Otherwise it is the program, and with
// BENCH_FIRST_PAINT=1 it prints the monotonic clock (ns) at the main window's first
// paint on stdout and ends through the normal shut-down.
#include "AlarmTypes.h"
#include "Application.h"
#include "Functions.h"
#include "Main.h"

#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

using namespace peltaro;

class TFirstPaint : public QObject {
public:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint && !FSeen && frmQuorinexPeltaro &&
            (Watched == frmQuorinexPeltaro || frmQuorinexPeltaro->isAncestorOf(qobject_cast<QWidget *>(Watched)))) {
            FSeen = true;
            timespec Now{};
            clock_gettime(CLOCK_MONOTONIC, &Now);
            std::printf("%lld\n", static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec);
            std::fflush(stdout);
            QTimer::singleShot(0, [] { frmQuorinexPeltaro->close(); });
        }
        return false;
    }

private:
    bool FSeen = false;
};

int WriteAlarms(int Count)
{
    InitPaths();
    AlarmList.Clear();
    for (int I = 0; I < Count; ++I) {
        auto *A = new TPeltaro;
        A->m_Name = QStringLiteral("Alarm %1").arg(I);
        A->m_Repeat = I % 5;
        A->m_Hour = I % 24;
        A->m_Minute = I % 60;
        A->m_Week[static_cast<std::size_t>(I % 7)] = true;
        A->m_Day[static_cast<std::size_t>(I % 31)] = true;
        A->m_Date.SetValue(2030 + 12 * 65536 + static_cast<std::uint32_t>(1 + I % 28) * 16777216);
        A->m_SoundVolume = 50;
        // An alarm that falls due while the idle cost is measured alerts with nothing,
        // so no box or sound spoils the figure.
        A->m_TextString = QStringLiteral("Wake up");
        A->ResetValues();
        AlarmList.Add(A);
    }
    SaveSoundList();
    SaveConfigures();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    TApplication App(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--alarms")
        return WriteAlarms(QByteArray(argv[2]).toInt());
    TFirstPaint FirstPaint;
    if (qEnvironmentVariableIntValue("BENCH_FIRST_PAINT") == 1)
        App.installEventFilter(&FirstPaint);
    return PeltaroRun();
}
