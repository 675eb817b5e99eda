// An alert whose text is a megabyte (a hand-edited alarm file): the time from the
// call of the message box until it stands painted on the screen, while the one-second
// timer and the other alarms wait. The target is well under a second.
#include "Functions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace peltaro;

namespace {

QString HugeText(std::int64_t Kind)
{
    switch (Kind) {
    case 0:
        return QStringLiteral("tea is ready ").repeated(80'000);  // one paragraph
    case 1:
        return QStringLiteral("line of an alarm text\n").repeated(48'000);
    default:
        return QString(1'000'000, QLatin1Char('x'));  // one word
    }
}

} // namespace

static void BM_AlertBoxWithHugeText(benchmark::State &State)
{
    const QString Text = HugeText(State.range(0));
    for (auto _ : State) {
        QElapsedTimer Clock;
        double Seconds = 0;
        // Runs in the box's own loop, once it is shown: paints it whole, then answers it.
        QTimer::singleShot(0, qApp, [&] {
            auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (Box == nullptr) {
                State.SkipWithError("no box");
                return;
            }
            Box->repaint();
            Seconds = static_cast<double>(Clock.nsecsElapsed()) / 1e9;
            Box->button(QMessageBox::Ok)->click();
        });
        Clock.start();
        MsgBox(0, Text, MB_SETFOREGROUND | MB_TASKMODAL | MB_ICONINFORMATION);
        State.SetIterationTime(Seconds);
    }
}
BENCHMARK(BM_AlertBoxWithHugeText)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
