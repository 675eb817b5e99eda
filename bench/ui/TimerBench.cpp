// The "Timer" tab's two costs that a person notices:
// - DialCompose / DialRepaint: building the 400 x 400 dial picture for a value, and that
//   plus putting it on the (offscreen) screen, in each face; the target is 2 ms median;
// - CountdownOnTimer1: a countdown of N seconds clocked by the main window's one-second
//   timer, from its start to the step that reaches 0, against N seconds. The first step
//   comes 0 to 1 s after the start (the timer is not restarted), so the end lies up to
//   1 s before N; drift_s is the time from the first step to the last against N - 1 s,
//   which must not grow with N.
// Reads the pictures from the build's Resource folder; touches no user files.

#include "AlarmTypes.h"
#include "Functions.h"
#include "ImageResource.h"
#include "Main.h"
#include "TimerTab.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace peltaro;
using Clock = std::chrono::steady_clock;

namespace {

void LoadOnce()
{
    static const bool Loaded = [] {
        ResourcePath = QStringLiteral(PELTARO_RESOURCE_DIR "/");
        LoadImages();
        return true;
    }();
    (void)Loaded;
}

void DialCompose(benchmark::State &State)
{
    LoadOnce();
    ClockFrame = State.range(0) != 0;
    BalloonHintCount1 = 5;
    TimerTab Tab(nullptr);
    std::int32_t Value = 0;
    for (auto _ : State) {
        TimerSeconds = Value;
        Tab.ComposeDial();
        benchmark::DoNotOptimize(Tab.DialImage().constBits());
        Value = (Value + 61) % 3660;
    }
    State.SetLabel(ClockFrame ? "clock face" : "dashboard");
    TimerSeconds = 0;
}
BENCHMARK(DialCompose)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void DialRepaint(benchmark::State &State)
{
    LoadOnce();
    ClockFrame = State.range(0) != 0;
    BalloonHintCount1 = 5;
    TimerTab Tab(nullptr);
    Tab.resize(410, 455);
    Tab.show();
    QCoreApplication::processEvents();
    std::int32_t Value = 0;
    for (auto _ : State) {
        TimerSeconds = Value;
        Tab.PaintBox1->repaint();
        Value = (Value + 61) % 3660;
    }
    State.SetLabel(ClockFrame ? "clock face" : "dashboard");
    TimerSeconds = 0;
}
BENCHMARK(DialRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void CountdownOnTimer1(benchmark::State &State)
{
    LoadOnce();
    const auto Length = static_cast<std::int32_t>(State.range(0));
    Options.PlayTick = false;
    Options.AlertSound = false;
    Options.AlertText = false;
    BalloonHintCount1 = 5;
    TrayAvailableOverride = false;
    for (auto _ : State) {
        TfrmQuorinexPeltaro Form;
        TimerSeconds = Length;
        Form.Timer->UpdateTime();
        const Clock::time_point Start = Clock::now();
        Form.Timer->StartTimer();
        Clock::time_point First, End;
        QEventLoop Loop;
        QTimer Watch;
        Watch.setTimerType(Qt::PreciseTimer);
        Watch.setInterval(1);
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            if (TimerSeconds == Length - 1 && First == Clock::time_point())
                First = Clock::now();
            if (TimerSeconds == 0) {
                End = Clock::now();
                Loop.quit();
            }
        });
        Watch.start();
        Loop.exec();
        const double EndLate = std::chrono::duration<double>(End - Start).count() - Length;
        const double Drift = std::chrono::duration<double>(End - First).count() - (Length - 1);
        State.counters["end_minus_length_s"] = EndLate;
        State.counters["drift_s"] = Drift;
        State.SetIterationTime(std::chrono::duration<double>(End - Start).count());
    }
    TrayAvailableOverride.reset();
}
BENCHMARK(CountdownOnTimer1)->Arg(60)->Arg(600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
