// pacer.cpp -- the frame grid, the frame spacing cap, the pump gate and the
// vsync interval test.
#include "platform/pacer.h"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <utility>

namespace platform {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr int kDefaultHertz = 60;
constexpr int kMaxSwapInterval = 3;

// Integer division truncates, so 60 Hz gives a period of 16,666,666 ns and sixty periods come to
// 999,999,960 ns. A rate of zero or below falls back to 60.
std::int64_t PeriodOf(int hertz) { return kNanosPerSecond / (hertz > 0 ? hertz : kDefaultHertz); }

}  // namespace

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

void SleepUntilMonotonic(std::int64_t deadline) {
  // Any deadline at or before zero returns at once without sleeping.
  if (deadline <= 0) return;
  timespec until{};
  until.tv_sec = static_cast<std::time_t>(deadline / kNanosPerSecond);
  until.tv_nsec = static_cast<long>(deadline % kNanosPerSecond);
  // The deadline is absolute, so a retry after a signal still aims at the same moment instead of
  // starting a fresh wait. Any error other than EINTR ends the loop.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

FrameTimer::FrameTimer(NanoClock clock, NanoSleepUntil sleep_until, int hertz)
    : clock_(std::move(clock)), sleep_until_(std::move(sleep_until)) {
  SetRate(hertz);
}

void FrameTimer::SetRate(int hertz) {
  period_ = PeriodOf(hertz);
  // Clearing started_ makes the next Wait begin a new run on the new period, instead of holding a
  // deadline laid on the old one.
  started_ = false;
}

void FrameTimer::SleepUntil(std::int64_t now, std::int64_t deadline) const {
  // The clock is read again after each sleep because a sleep may wake early.
  while (now < deadline) {
    sleep_until_(deadline);
    now = clock_();
  }
}

void FramePacer::Wait() {
  const std::int64_t now = clock_();
  // The first Wait of a run never sleeps. It lays the first boundary one period ahead.
  if (!started_) {
    started_ = true;
    deadline_ = now + period_;
    return;
  }
  // A late frame skips to the first boundary after now. With period 16, deadline 100 and now 140,
  // the deadline gains (40/16+1)*16 = 48 and becomes 148. Missed boundaries are dropped, not
  // replayed.
  if (now > deadline_) deadline_ += ((now - deadline_) / period_ + 1) * period_;
  SleepUntil(now, deadline_);
  deadline_ += period_;
}

void FrameSpacer::Wait() {
  const std::int64_t now = clock_();
  const std::int64_t earliest = last_ + period_;
  // When a full period has already passed, there is no wait, and the spacing counts from the
  // actual time.
  if (!started_ || now >= earliest) {
    started_ = true;
    last_ = now;
    return;
  }
  SleepUntil(now, earliest);
  // The spacing counts from earliest rather than the time read on waking, so oversleeping does not
  // push later frames back.
  last_ = earliest;
}

bool PumpGate::Due() {
  const std::int64_t now = clock_();
  // A pump is skipped only when no frame was shown since the last pump and that pump is under
  // kStaleAfter old. The very first call always pumps because pumped_ starts false.
  if (!frame_shown_ && pumped_ && now - last_pump_ < kStaleAfter) return false;
  frame_shown_ = false;
  pumped_ = true;
  last_pump_ = now;
  return true;
}

double MeasuredSwapRate(const std::vector<std::int64_t>& swap_times) {
  if (swap_times.size() < 2) return 0.0;
  const double span = static_cast<double>(swap_times.back() - swap_times.front());
  if (span <= 0.0) return 0.0;
  // For example, 61 swaps spanning 1,000,000,000 ns give 60 * 1e9 / 1e9 = 60 swaps per second.
  return static_cast<double>(swap_times.size() - 1) * static_cast<double>(kNanosPerSecond) / span;
}

int VsyncSwapInterval(double measured_hertz, int hertz) {
  if (hertz <= 0) hertz = kDefaultHertz;
  for (int interval = 1; interval <= kMaxSwapInterval; ++interval) {
    // For example, measured 119.6 against 60 is 59.6 away at interval 1, but 119.6 / 2 = 59.8 is
    // within one hertz, so the result is 2.
    if (std::fabs(measured_hertz / interval - hertz) <= 1.0) return interval;
  }
  return 0;
}

}  // namespace platform
