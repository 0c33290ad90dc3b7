// pacer.cpp -- the frame deadline and the vsync trust test.
#include "platform/pacer.h"

#include <cmath>
#include <utility>

namespace platform {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr int kDefaultHertz = 60;

}  // namespace

FramePacer::FramePacer(NanoClock clock, NanoSleep sleep, int hertz)
    : clock_(std::move(clock)), sleep_(std::move(sleep)) {
  SetRate(hertz);
}

void FramePacer::SetRate(int hertz) {
  if (hertz <= 0) hertz = kDefaultHertz;
  period_ = kNanosPerSecond / hertz;
  started_ = false;
}

void FramePacer::Wait() {
  const std::int64_t now = clock_();
  if (!started_) {
    started_ = true;
    deadline_ = now + period_;
    return;
  }
  if (now - deadline_ > 2 * period_) {
    // Stalled: a burst of unpaced frames would run the game fast.
    deadline_ = now + period_;
    return;
  }
  WaitUntil(deadline_);
  deadline_ += period_;
}

// Sleeps to about a margin before the deadline and waits out the rest on the
// clock; a sleep that wakes early only sleeps again.
void FramePacer::WaitUntil(std::int64_t deadline) {
  for (std::int64_t remaining = deadline - clock_(); remaining > 0;
       remaining = deadline - clock_()) {
    if (remaining > kSleepMargin) sleep_(remaining - kSleepMargin);
  }
}

double MeasuredSwapRate(const std::vector<std::int64_t>& swap_times) {
  if (swap_times.size() < 2) return 0.0;
  const double span = static_cast<double>(swap_times.back() - swap_times.front());
  if (span <= 0.0) return 0.0;
  return static_cast<double>(swap_times.size() - 1) * static_cast<double>(kNanosPerSecond) / span;
}

bool VsyncHoldsRate(double measured_hertz, int hertz) {
  if (hertz <= 0) hertz = kDefaultHertz;
  return std::fabs(measured_hertz - hertz) <= 1.0;
}

}  // namespace platform
