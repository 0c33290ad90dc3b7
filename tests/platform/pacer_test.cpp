// pacer_test.cpp -- the frame pacer on a fake clock: the period holds, a
// stall restarts the deadline, no burst of frames follows a stall.
#include "platform/pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kPeriod60 = 1'000'000'000 / 60;  // 16'666'666 ns

// A clock that moves only when slept on or worked on, plus a little on every
// read (reading a real clock takes time too), so spinning ends.
struct FakeTime {
  std::int64_t now = 5 * kMs;
  std::int64_t oversleep = 0;  // added to every sleep, as a real scheduler does
  std::int64_t slept = 0;
  int sleeps = 0;

  FramePacer MakePacer(int hertz = 60) {
    return FramePacer(
        [this] {
          now += 1000;
          return now;
        },
        [this](std::int64_t nanoseconds) {
          ++sleeps;
          slept += nanoseconds;
          now += nanoseconds + oversleep;
        },
        hertz);
  }
};

// Runs frames that each take `work` of the clock and returns when each Wait came back.
std::vector<std::int64_t> RunFrames(FakeTime& time, FramePacer& pacer, int frames,
                                    std::int64_t work) {
  std::vector<std::int64_t> returns;
  for (int i = 0; i < frames; ++i) {
    time.now += work;
    pacer.Wait();
    returns.push_back(time.now);
  }
  return returns;
}

TEST(FramePacer, PeriodIsOneSecondOverTheRate) {
  FakeTime time;
  struct Case {
    int hertz;
    std::int64_t period;
  };
  for (const Case c : {Case{60, kPeriod60}, Case{50, 20 * kMs}, Case{0, kPeriod60},
                       Case{-5, kPeriod60}, Case{100, 10 * kMs}}) {
    FramePacer pacer = time.MakePacer(c.hertz);
    EXPECT_EQ(pacer.period(), c.period) << c.hertz << " Hz";
  }
}

TEST(FramePacer, FirstWaitReturnsAtOnceAndStartsTheDeadline) {
  FakeTime time;
  FramePacer pacer = time.MakePacer();
  const std::int64_t before = time.now;
  pacer.Wait();
  EXPECT_EQ(time.sleeps, 0);
  EXPECT_LT(time.now - before, kMs);
  EXPECT_EQ(pacer.deadline(), time.now + kPeriod60);
}

// Whatever a frame costs below a period, and however the sleep overshoots
// within its margin, frames come back one period apart, never before it.
TEST(FramePacer, HoldsThePeriodForAnyFrameCost) {
  struct Case {
    std::int64_t work;
    std::int64_t oversleep;
  };
  for (const Case c : {Case{0, 0}, Case{2 * kMs, 0}, Case{10 * kMs, 300'000},
                       Case{16 * kMs, 0}, Case{5 * kMs, 900'000}}) {
    FakeTime time;
    time.oversleep = c.oversleep;
    FramePacer pacer = time.MakePacer();
    pacer.Wait();
    const std::int64_t start = pacer.deadline() - kPeriod60;
    const std::vector<std::int64_t> returns = RunFrames(time, pacer, 120, c.work);
    for (std::size_t i = 0; i < returns.size(); ++i) {
      const std::int64_t due = start + static_cast<std::int64_t>(i + 1) * kPeriod60;
      EXPECT_GE(returns[i], due) << "frame " << i << " work " << c.work;
      // Only the clock's read cost lies between the deadline and the return.
      EXPECT_LT(returns[i] - due, 20'000) << "frame " << i << " work " << c.work;
    }
  }
}

// The sleep stops about a millisecond short and the rest is waited on the
// clock, so a late-waking sleep does not cost the frame.
TEST(FramePacer, SleepsUntilAMillisecondBeforeTheDeadline) {
  FakeTime time;
  FramePacer pacer = time.MakePacer();
  pacer.Wait();
  const std::int64_t before = time.now;
  pacer.Wait();
  EXPECT_EQ(time.sleeps, 1);
  EXPECT_NEAR(static_cast<double>(time.slept), static_cast<double>(kPeriod60 - kMs - 1000),
              5000.0);
  EXPECT_GE(time.now - before, kPeriod60 - 5000);
}

// A frame late by less than two periods keeps the schedule: the next frames
// return early until the clock is back on it, so the average rate holds.
TEST(FramePacer, SmallLatenessKeepsTheSchedule) {
  FakeTime time;
  FramePacer pacer = time.MakePacer();
  pacer.Wait();
  const std::int64_t start = pacer.deadline() - kPeriod60;
  time.now += kPeriod60 + kPeriod60 / 2;  // one long frame
  pacer.Wait();
  RunFrames(time, pacer, 58, 0);
  EXPECT_EQ(pacer.deadline(), start + 60 * kPeriod60);
}

// After a stall of more than two periods the deadline starts again from the
// end of the stall: the frames after it are paced one period apart at once.
TEST(FramePacer, StallRestartsTheDeadlineWithoutCatchingUp) {
  for (const std::int64_t stall : {3 * kPeriod60, 500 * kMs, 4000 * kMs}) {
    FakeTime time;
    FramePacer pacer = time.MakePacer();
    RunFrames(time, pacer, 10, 2 * kMs);
    time.now += stall;
    pacer.Wait();
    const std::int64_t after_stall = time.now;
    EXPECT_EQ(pacer.deadline(), after_stall + kPeriod60);
    const std::vector<std::int64_t> returns = RunFrames(time, pacer, 5, 0);
    std::int64_t previous = after_stall;
    for (const std::int64_t r : returns) {
      EXPECT_GE(r - previous, kPeriod60 - 20'000) << "stall " << stall;
      EXPECT_LT(r - previous, kPeriod60 + 20'000) << "stall " << stall;
      previous = r;
    }
  }
}

TEST(FramePacer, RestartForgetsTheDeadline) {
  FakeTime time;
  FramePacer pacer = time.MakePacer();
  RunFrames(time, pacer, 3, 0);
  pacer.Restart();
  const int sleeps = time.sleeps;
  pacer.Wait();
  EXPECT_EQ(time.sleeps, sleeps);
  EXPECT_EQ(pacer.deadline(), time.now + kPeriod60);
}

TEST(SwapRate, MeasuredFromFirstToLastSwap) {
  struct Case {
    std::vector<std::int64_t> times;
    double hertz;
  };
  const std::vector<Case> cases = {
      {{}, 0.0},
      {{100}, 0.0},
      {{100, 100}, 0.0},
      {{0, kPeriod60, 2 * kPeriod60, 3 * kPeriod60}, 60.0},
      {{0, 10 * kMs, 20 * kMs}, 100.0},
      {{0, 1 * kMs, 2 * kMs, 3 * kMs, 4 * kMs}, 1000.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MeasuredSwapRate(c.times), c.hertz, 0.001) << c.times.size() << " swaps";
  }
}

TEST(SwapRate, VsyncTrustedOnlyWithinOneHertz) {
  struct Case {
    double measured;
    int hertz;
    bool trusted;
  };
  for (const Case c : {Case{60.0, 60, true}, Case{59.0, 60, true}, Case{61.0, 60, true},
                       Case{59.94, 60, true}, Case{58.9, 60, false}, Case{61.2, 60, false},
                       Case{120.0, 60, false}, Case{144.0, 60, false}, Case{30.0, 60, false},
                       Case{5000.0, 60, false}, Case{0.0, 60, false}, Case{60.0, 0, true},
                       Case{75.0, 75, true}}) {
    EXPECT_EQ(VsyncHoldsRate(c.measured, c.hertz), c.trusted)
        << c.measured << " Hz for " << c.hertz;
  }
}

}  // namespace
}  // namespace platform
