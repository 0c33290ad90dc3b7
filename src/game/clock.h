// clock.h -- arithmetic on the 32-bit millisecond clock's readings.
//
// The clock and the sums the game compares it with (a timer plus its delay)
// can pass 2^31, where signed overflow is undefined. Sums wrap as unsigned
// numbers, and a deadline is tested on the wrapped difference, which gives
// the plain comparison's result wherever the plain sum would not overflow.
#pragma once

#include <cstdint>

// time + milliseconds, wrapping at 2^32.
inline int ClockAdd(int time, int milliseconds) {
  return static_cast<int>(static_cast<std::uint32_t>(time) +
                          static_cast<std::uint32_t>(milliseconds));
}

// later - earlier, wrapping at 2^32.
inline int ClockDiff(int later, int earlier) {
  return static_cast<int>(static_cast<std::uint32_t>(later) -
                          static_cast<std::uint32_t>(earlier));
}

// now > since + delay, tested as now - since > delay.
inline bool ClockPast(int now, int since, int delay) { return ClockDiff(now, since) > delay; }
