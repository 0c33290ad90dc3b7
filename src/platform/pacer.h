// pacer.h -- holds a frame rate like a vertical blank on a high-resolution
// clock, keeps frames apart while vsync paces, gates the event pump, and
// decides from the swaps measured at start-up which swap interval to trust.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

// Nanoseconds on a steady clock; any origin.
using NanoClock = std::function<std::int64_t()>;
// Sleeps until the clock reads the given time (may wake a little late, or
// early when interrupted).
using NanoSleepUntil = std::function<void(std::int64_t deadline)>;

// The monotonic clock, and a sleep to an absolute time on it.
std::int64_t MonotonicNanoseconds();
void SleepUntilMonotonic(std::int64_t deadline);

// What both pacing rules share: the clock, the sleep, the period and
// whether a run of frames has started.
class FrameTimer {
 public:
  void SetRate(int hertz);  // 0 or less counts as 60
  std::int64_t period() const { return period_; }
  // Forgets the run: the next Wait returns at once and starts a new one.
  void Restart() { started_ = false; }

 protected:
  FrameTimer(NanoClock clock, NanoSleepUntil sleep_until, int hertz);
  // Sleeps until the clock has reached the deadline; one sleep unless woken
  // early.
  void SleepUntil(std::int64_t now, std::int64_t deadline) const;

  NanoClock clock_;
  NanoSleepUntil sleep_until_;
  std::int64_t period_ = 0;
  bool started_ = false;
};

// Paces frames to a fixed rate as a vertical blank would: frames are shown on
// a grid of period boundaries, and a frame that misses its boundary waits for
// the next one. Late frames never run a burst to catch up.
class FramePacer : public FrameTimer {
 public:
  FramePacer(NanoClock clock, NanoSleepUntil sleep_until, int hertz = 60)
      : FrameTimer(std::move(clock), std::move(sleep_until), hertz) {}

  // Blocks until the first boundary not yet passed, then moves the deadline
  // one period past it.
  void Wait();
  // The boundary the next Wait holds to, unless the frame is late (valid
  // once started).
  std::int64_t deadline() const { return deadline_; }

 private:
  std::int64_t deadline_ = 0;
};

// Keeps frames at least a period apart and never waits otherwise: a cap on
// the rate while the swaps themselves pace, should they stop waiting (a
// minimised window on some drivers).
class FrameSpacer : public FrameTimer {
 public:
  FrameSpacer(NanoClock clock, NanoSleepUntil sleep_until, int hertz = 60)
      : FrameTimer(std::move(clock), std::move(sleep_until), hertz) {}

  void Wait();

 private:
  std::int64_t last_ = 0;
};

// Decides when pumping the window's events is worth its cost: always right
// after a frame is shown, otherwise only once no pump has run for a while
// (a loop that polls input without showing frames still keeps the window
// answering).
class PumpGate {
 public:
  static constexpr std::int64_t kStaleAfter = 4'000'000;  // ns

  explicit PumpGate(NanoClock clock) : clock_(std::move(clock)) {}

  void FrameShown() { frame_shown_ = true; }
  // True when a pump is due now; the caller then pumps.
  bool Due();

 private:
  NanoClock clock_;
  std::int64_t last_pump_ = 0;
  bool pumped_ = false;
  bool frame_shown_ = false;
};

// The rate of a run of swaps, from their completion times on the clock:
// swaps per second between the first and the last. 0 with fewer than two.
double MeasuredSwapRate(const std::vector<std::int64_t>& swap_times);

// The swap interval that holds `hertz` on a display measured at
// `measured_hertz` with interval 1: 1, 2 or 3 when the measured rate over it
// lies within one hertz of `hertz` (59 to 61 for 60; 120 and 180 Hz displays
// hold 60 with 2 and 3), else 0: no vsync to trust (Xvfb swaps at once, 144 Hz
// has no whole multiple, some drivers ignore the request).
int VsyncSwapInterval(double measured_hertz, int hertz);

}  // namespace platform
