// One second-tick of the main window over a large alarm list: every alarm is asked
// whether it is due, then every row's time-left text is refreshed, with one reading.
#include "AlarmTypes.h"

#include <benchmark/benchmark.h>

using namespace peltaro;

static void BM_TickOverAlarms(benchmark::State &State)
{
    const int Count = static_cast<int>(State.range(0));
    SYSTEMTIME Now{};
    Now.wYear = 2026;
    Now.wMonth = 12;
    Now.wDay = 14;
    Now.wHour = 9;
    const std::int64_t NowSeconds = SystemTimeToSeconds(Now);
    TPeltaroList List;
    for (int I = 0; I < Count; ++I) {
        auto *A = new TPeltaro;
        A->m_Repeat = I % 5;
        A->m_Hour = I % 24;
        A->m_Minute = I % 60;
        A->m_Week[static_cast<std::size_t>(I % 7)] = true;
        A->m_Day[static_cast<std::size_t>(I % 31)] = true;
        // spread over the coming weeks, with the odd one expired
        A->m_NextAlarm = NowSeconds + 1 + (I * 7919LL) % (40 * 86'400);
        A->m_Expired = I % 97 == 0;
        List.Add(A);
    }
    std::size_t TextBytes = 0;
    for (auto _ : State) {
        for (int I = 0; I < List.Count(); ++I)
            List[I]->OnTimer(Now);
        for (int I = 0; I < List.Count(); ++I)
            TextBytes += static_cast<std::size_t>(List[I]->GetNextTimeString(Now).size());
    }
    benchmark::DoNotOptimize(TextBytes);
}
BENCHMARK(BM_TickOverAlarms)->Arg(10'000)->Unit(benchmark::kMillisecond);
