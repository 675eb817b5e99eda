#include "LoadTickFile.h"

#include "AlarmTypes.h"
#include "Functions.h"
#include "WavFormat.h"

#include <QFile>

#include <cstdint>

namespace peltaro {

void LoadTickFile(char *Buffer)
{
    // Wraps rather than overflows for a hand-edited index of 2147483647; no such file exists either way.
    const auto Number = static_cast<std::int32_t>(static_cast<std::uint32_t>(Options.TickIndex) + 1u);
    QFile File(ResourcePathNow() + QString::asprintf("Tick%d.wav", Number));
    if (!File.open(QIODevice::ReadOnly))
        return;
    if (File.seek(WAV_HEADER_SIZE))
        File.read(Buffer, TICK_BUFFER_SIZE);
}

} // namespace peltaro
