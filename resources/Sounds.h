#pragma once
// The built-in sounds: two alarm sounds of a few seconds and five one-second
// ticks, synthesized here, as 44,100 Hz samples of one channel in -1 .. 1.

#include <vector>

namespace resgen {

using Signal = std::vector<float>;

Signal AlarmClock1();  // a digital alarm: bursts of four bright beeps
Signal AlarmClock2();  // a chime: a bell arpeggio rising and ringing out
Signal Tick(int Number);  // 1 to 5, each exactly one second

} // namespace resgen
