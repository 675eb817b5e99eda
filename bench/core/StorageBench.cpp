// Writing and reading "Configures.xml" with a large alarm list, in a private home
// folder so that the user's own settings are never touched.
#include "AlarmTypes.h"
#include "Functions.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

using namespace peltaro;

namespace {

// Owns a temporary folder that stands in as HOME for the run, and fills the global AlarmList with
// Count generated alarms; the destructor empties the list again.
class TBenchData {
public:
    explicit TBenchData(int Count)
    {
        if (!FHome.isValid())
            throw std::runtime_error("no temporary folder");
        // Both variables must be set before InitPaths, so that the paths it works out lie inside
        // the temporary folder.
        qputenv("HOME", FHome.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (FHome.path() + "/.config").toLocal8Bit());
        QDir(FHome.path()).mkpath("Documents");
        InitPaths();

        AlarmList.Clear();
        for (int I = 0; I < Count; ++I) {
            auto *A = new TPeltaro;
            // The name mixes non-ASCII letters with &, < and >, so saving and loading have to
            // carry these through.
            A->m_Name = QStringLiteral("Alarm %1 – Ärger & <Tee>").arg(I);
            A->m_Repeat = I % 5;
            A->m_Hour = I % 24;
            A->m_Minute = I % 60;
            A->m_Week[static_cast<std::size_t>(I % 7)] = true;
            A->m_Day[static_cast<std::size_t>(I % 31)] = true;
            A->m_Date.SetValue(2026 + 12 * 65536 + static_cast<std::uint32_t>(1 + I % 28) * 16777216);
            A->m_Sound = I % 2 == 0;
            A->m_SoundIndex = I % 4;
            A->m_SoundVolume = 5 + I % 96;
            A->m_Text = I % 3 == 0;
            A->m_TextString = QStringLiteral("Time for item %1.\nSecond line.").arg(I);
            A->m_NextAlarm = 63'900'000'000 + I * 7919LL;
            A->m_Expired = I % 97 == 0;
            AlarmList.Add(A);
        }
    }
    ~TBenchData() { AlarmList.Clear(); }

private:
    // Members are destroyed after the destructor body, so AlarmList is emptied while the folder
    // still exists.
    QTemporaryDir FHome;
};

void BM_SaveConfigures(benchmark::State &State)
{
    TBenchData Data(static_cast<int>(State.range(0)));
    for (auto _ : State)
        SaveConfigures();
}
BENCHMARK(BM_SaveConfigures)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_LoadConfigures(benchmark::State &State)
{
    TBenchData Data(static_cast<int>(State.range(0)));
    // Saved once, outside the loop, so that every iteration loads the same file.
    SaveConfigures();
    for (auto _ : State) {
        // Emptying the list is kept out of the timing, and each load starts from an empty list.
        State.PauseTiming();
        AlarmList.Clear();
        State.ResumeTiming();
        LoadConfigures();
    }
    // Checked only after the last iteration: for example, with range 10000 the list must again
    // hold exactly 10000 alarms.
    if (AlarmList.Count() != State.range(0))
        State.SkipWithError("the alarms did not all come back");
}
BENCHMARK(BM_LoadConfigures)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
