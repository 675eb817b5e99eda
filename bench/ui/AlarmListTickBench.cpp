// One second-tick of the main window with 10,000 alarms: the alarms are asked with
// one reading of the clock, then the "Alarm Clock" list is refreshed for that time;
// with the list in sight, also the repaint that the refresh asks for.
#include "AlarmListTab.h"
#include "AlarmTypes.h"
#include "Functions.h"
#include "ImageResource.h"
#include "Main.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace peltaro;

namespace {

SYSTEMTIME Clock{};

// The window over Count alarms that all fall due days after the clock's time, so
// that no tick of the run alerts.
std::unique_ptr<TfrmQuorinexPeltaro> MakeWindow(int Count)
{
    ResourcePath = QStringLiteral(PELTARO_RESOURCE_DIR "/");
    if (ImageNew == nullptr)
        LoadImages();
    SetMsgBoxHook([](const QString &, UINT) { return IDOK; });
    Clock = SYSTEMTIME{2026, 12, 1, 14, 9, 0, 0, 0};
    SetLocalTimeHook([](SYSTEMTIME &T) { T = Clock; });
    TrayAvailableOverride = false;
    AlarmList.Clear();
    const std::int64_t Now = SystemTimeToSeconds(Clock);
    for (int I = 0; I < Count; ++I) {
        auto *A = new TPeltaro;
        A->m_Name = QStringLiteral("Alarm %1").arg(I);
        A->m_Repeat = rmEveryDay;
        A->m_Hour = I % 24;
        A->m_Minute = I % 60;
        A->m_NextAlarm = Now + 3 * 86'400 + I * 37LL;
        AlarmList.Add(A);
    }
    auto Form = std::make_unique<TfrmQuorinexPeltaro>();
    Form->Timer1->stop();  // the benchmark ticks
    Form->PageControl1->setCurrentWidget(Form->AlarmClock);
    Form->show();
    QCoreApplication::processEvents();
    return Form;
}

void TearDown(std::unique_ptr<TfrmQuorinexPeltaro> &Form)
{
    Form.reset();
    AlarmList.Clear();
    SetLocalTimeHook({});
    SetMsgBoxHook({});
}

void NextSecond()
{
    if (++Clock.wSecond == 60) {
        Clock.wSecond = 0;
        ++Clock.wMinute;
    }
}

} // namespace

static void BM_TickWithListRefresh(benchmark::State &State)
{
    auto Form = MakeWindow(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        NextSecond();
        Form->Timer1Timer();
    }
    TearDown(Form);
}
BENCHMARK(BM_TickWithListRefresh)->Arg(10'000)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

static void BM_TickWithListRefreshAndRepaint(benchmark::State &State)
{
    auto Form = MakeWindow(static_cast<int>(State.range(0)));
    QWidget *Viewport = Form->AlarmClock->ListView1->viewport();
    for (auto _ : State) {
        NextSecond();
        Form->Timer1Timer();
        Viewport->repaint();
    }
    TearDown(Form);
}
BENCHMARK(BM_TickWithListRefreshAndRepaint)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
