// pacer.h -- holds a frame rate with a deadline on a high-resolution clock,
// and decides whether the swaps measured at start-up show a vsync to trust.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// Nanoseconds on a steady clock; any origin.
using NanoClock = std::function<std::int64_t()>;
// Sleeps for about the given number of nanoseconds (may oversleep a little).
using NanoSleep = std::function<void(std::int64_t nanoseconds)>;

// Paces frames to a fixed rate. Each Wait returns at the next frame's
// deadline, one period after the previous one, so the rate holds however long
// the frames take below a period. A frame that falls behind by more than two
// periods (a stall: the window dragged, the machine busy) restarts the
// deadline from now instead of running a burst of frames to catch up.
class FramePacer {
 public:
  // Sleeping is accurate to about this much; the last stretch before a
  // deadline is waited out on the clock itself.
  static constexpr std::int64_t kSleepMargin = 1'000'000;

  FramePacer(NanoClock clock, NanoSleep sleep, int hertz = 60);

  void SetRate(int hertz);  // 0 or less counts as 60
  std::int64_t period() const { return period_; }
  // Forgets the deadline: the next Wait returns at once and starts a new one.
  void Restart() { started_ = false; }
  // Blocks until the current frame's deadline, then moves it one period on.
  void Wait();
  // The deadline the next Wait holds to, on the clock (valid once started).
  std::int64_t deadline() const { return deadline_; }

 private:
  void WaitUntil(std::int64_t deadline);

  NanoClock clock_;
  NanoSleep sleep_;
  std::int64_t period_ = 0;
  std::int64_t deadline_ = 0;
  bool started_ = false;
};

// The rate of a run of swaps, from their completion times on the clock:
// swaps per second between the first and the last. 0 with fewer than two.
double MeasuredSwapRate(const std::vector<std::int64_t>& swap_times);

// Vsync is trusted to hold `hertz` only when the measured rate lies within
// one hertz of it (59 to 61 for 60): Xvfb swaps at once, fast monitors run at
// 120 or 144, and some drivers ignore the request.
bool VsyncHoldsRate(double measured_hertz, int hertz);

}  // namespace platform
