// pacer_test.cpp -- the frame pacer on a fake clock: frames sit on a grid of
// period boundaries, a late frame waits for the next one, nothing spins; the
// spacing cap, the pump gate and the swap interval a measured rate allows.
#include "platform/pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kPeriod60 = 1'000'000'000 / 60;  // 16'666'666 ns
constexpr std::int64_t kReadCost = 1000;

// A clock that moves only when slept on or worked on, plus a little on every
// read (reading a real clock takes time too).
struct FakeTime {
  std::int64_t now = 5 * kMs;
  std::int64_t oversleep = 0;  // added to every sleep, as a real scheduler does
  int sleeps = 0;
  int reads = 0;
  std::vector<std::int64_t> sleep_targets;

  NanoClock Clock() {
    return [this] {
      ++reads;
      now += kReadCost;
      return now;
    };
  }
  NanoSleepUntil SleepUntil() {
    return [this](std::int64_t deadline) {
      ++sleeps;
      sleep_targets.push_back(deadline);
      if (deadline > now) now = deadline;
      now += oversleep;
    };
  }
  FramePacer MakePacer(int hertz = 60) { return FramePacer(Clock(), SleepUntil(), hertz); }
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

// Whatever a frame costs below a period, frames come back one period apart,
// never before it; a late-waking sleep delays only its own frame.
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
      EXPECT_LE(returns[i] - due, c.oversleep + kReadCost) << "frame " << i << " work " << c.work;
    }
  }
}

// One sleep to the deadline itself and one look at the clock after it: no
// stretch before the deadline is spent reading the clock.
TEST(FramePacer, SleepsOnceToTheDeadlineWithoutSpinning) {
  for (const std::int64_t work : {std::int64_t{0}, 3 * kMs, 16 * kMs}) {
    FakeTime time;
    FramePacer pacer = time.MakePacer();
    pacer.Wait();
    for (int frame = 0; frame < 10; ++frame) {
      const std::int64_t deadline = pacer.deadline();
      time.sleeps = 0;
      time.reads = 0;
      time.sleep_targets.clear();
      time.now += work;
      pacer.Wait();
      EXPECT_EQ(time.sleeps, 1) << "work " << work;
      ASSERT_EQ(time.sleep_targets.size(), 1u);
      EXPECT_EQ(time.sleep_targets[0], deadline) << "work " << work;
      EXPECT_EQ(time.reads, 2) << "work " << work;
    }
  }
}

// A sleep cut short (a signal) sleeps again to the same deadline.
TEST(FramePacer, AnEarlyWakeSleepsAgain) {
  FakeTime time;
  FramePacer pacer(
      time.Clock(),
      [&time](std::int64_t deadline) {
        ++time.sleeps;
        time.now += (deadline - time.now) / 2 + 1;
      },
      60);
  pacer.Wait();
  const std::int64_t deadline = pacer.deadline();
  pacer.Wait();
  EXPECT_GE(time.now, deadline);
  EXPECT_GT(time.sleeps, 1);
}

// A frame that misses its boundary is shown at the next boundary of the same
// grid, as on a vertical blank, and the frames after it follow one period
// apart: never a burst of frames to catch up, however long the frame took.
TEST(FramePacer, LateFrameWaitsForTheNextBoundary) {
  struct Case {
    std::int64_t late_frame;
    int boundaries;  // from the frame's start to where it is shown
  };
  for (const Case c : {Case{40 * kMs, 3}, Case{49 * kMs, 3}, Case{17 * kMs, 2},
                       Case{kPeriod60 + kPeriod60 / 2, 2}, Case{34 * kMs, 3},
                       Case{500 * kMs, 31}, Case{4000 * kMs, 241}}) {
    FakeTime time;
    FramePacer pacer = time.MakePacer();
    RunFrames(time, pacer, 10, 2 * kMs);
    const std::int64_t frame_start = pacer.deadline() - kPeriod60;
    time.now = frame_start + c.late_frame;
    pacer.Wait();
    const std::int64_t shown_at = frame_start + c.boundaries * kPeriod60;
    EXPECT_GE(time.now, shown_at) << c.late_frame;
    EXPECT_LE(time.now - shown_at, kReadCost) << c.late_frame;
    std::int64_t previous = time.now;
    for (const std::int64_t r : RunFrames(time, pacer, 5, 2 * kMs)) {
      EXPECT_GE(r - previous, kPeriod60 - kReadCost) << c.late_frame;
      EXPECT_LE(r - previous, kPeriod60 + kReadCost) << c.late_frame;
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

// Frames that come a display refresh apart pass the cap at once; frames that
// come faster are held a period apart, and a slow one brings no burst.
TEST(FrameSpacer, CapsTheRateWithoutWaitingBelowIt) {
  struct Case {
    std::int64_t work;
    int sleeps;
    std::int64_t apart;
  };
  const std::int64_t period66 = 1'000'000'000 / 66;
  for (const Case c : {Case{kPeriod60, 0, kPeriod60}, Case{0, 9, period66},
                       Case{5 * kMs, 9, period66}}) {
    FakeTime time;
    FrameSpacer spacer(time.Clock(), time.SleepUntil(), 66);
    std::vector<std::int64_t> returns;
    for (int i = 0; i < 10; ++i) {
      time.now += c.work;
      spacer.Wait();
      returns.push_back(time.now);
    }
    EXPECT_EQ(time.sleeps, c.sleeps) << c.work;
    for (std::size_t i = 1; i < returns.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(returns[i] - returns[i - 1]), static_cast<double>(c.apart),
                  2.0 * kReadCost)
          << c.work << " frame " << i;
    }
    time.now += 100 * kMs;  // one slow frame
    spacer.Wait();
    const std::int64_t after_slow = time.now;
    spacer.Wait();
    EXPECT_GE(time.now - after_slow, period66 - kReadCost) << c.work;
  }
}

// A frame of the game: Flip, then its input queries.
int PumpsInAFrame(PumpGate& gate, FakeTime& time, int queries, std::int64_t between) {
  int pumps = 0;
  gate.FrameShown();
  if (gate.Due()) ++pumps;
  for (int q = 0; q < queries; ++q) {
    time.now += between;
    if (gate.Due()) ++pumps;
  }
  return pumps;
}

TEST(PumpGate, PumpsOnceAFrameAtTheFlip) {
  FakeTime time;
  PumpGate gate(time.Clock());
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(PumpsInAFrame(gate, time, 24, 20'000), 1) << "frame " << frame;
    time.now += 10 * kMs;  // drawing and the wait for the next frame
  }
}

// Queries with no frame shown, as in the pause loop, pump once the last pump
// is a few milliseconds old.
TEST(PumpGate, QueriesPumpWhenNoFrameHasPumpedForAWhile) {
  FakeTime time;
  PumpGate gate(time.Clock());
  EXPECT_TRUE(gate.Due());  // nothing pumped yet
  EXPECT_FALSE(gate.Due());
  time.now += PumpGate::kStaleAfter - 10 * kReadCost;
  EXPECT_FALSE(gate.Due());
  time.now += 10 * kReadCost;
  EXPECT_TRUE(gate.Due());
  EXPECT_FALSE(gate.Due());
  time.now += 100 * kMs;  // the pause loop's sleep
  EXPECT_TRUE(gate.Due());
  gate.FrameShown();
  EXPECT_TRUE(gate.Due());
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

// A display at a whole multiple of the rate keeps vsync with that multiple
// as the swap interval; any other rate falls back to the timer (0).
TEST(SwapRate, SwapIntervalFromTheMeasuredRate) {
  struct Case {
    double measured;
    int hertz;
    int interval;
  };
  for (const Case c :
       {Case{60.0, 60, 1}, Case{59.0, 60, 1}, Case{61.0, 60, 1}, Case{59.94, 60, 1},
        Case{58.9, 60, 0}, Case{61.2, 60, 0}, Case{120.0, 60, 2}, Case{119.88, 60, 2},
        Case{118.0, 60, 2}, Case{117.8, 60, 0}, Case{122.3, 60, 0}, Case{180.0, 60, 3},
        Case{179.91, 60, 3}, Case{144.0, 60, 0}, Case{75.0, 60, 0}, Case{90.0, 60, 0},
        Case{240.0, 60, 0}, Case{30.0, 60, 0}, Case{5000.0, 60, 0}, Case{0.0, 60, 0},
        Case{60.0, 0, 1}, Case{120.0, 0, 2}, Case{75.0, 75, 1}, Case{150.0, 75, 2}}) {
    EXPECT_EQ(VsyncSwapInterval(c.measured, c.hertz), c.interval)
        << c.measured << " Hz for " << c.hertz;
  }
}

}  // namespace
}  // namespace platform
