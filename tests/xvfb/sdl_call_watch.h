// sdl_call_watch.h -- wraps the program's calls into GL, SDL and the sleeps
// (by defining them in the program) and notes them in order while watching.
// Include it in one file of a program only.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pacer.h"

namespace call_watch {

// What the program did, in order, while watching.
struct Watch {
  bool on = false;
  std::string calls;  // 'f' glFlush, 's' a sleep, 'w' a swap, 'p' an event pump
  std::vector<std::int64_t> swap_nanoseconds;
  std::vector<std::int64_t> wake_lateness;  // ns past an absolute deadline
};

inline Watch& TheWatch() {
  static Watch watch;
  return watch;
}

inline void Note(char call) {
  if (TheWatch().on) TheWatch().calls += call;
}

template <typename F>
F* Next(const char* name) {
  return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

}  // namespace call_watch

extern "C" {

void glFlush() {
  static auto* next = call_watch::Next<void()>("glFlush");
  call_watch::Note('f');
  next();
}

void SDLCALL SDL_GL_SwapWindow(SDL_Window* window) {
  static auto* next = call_watch::Next<void(SDL_Window*)>("SDL_GL_SwapWindow");
  const std::int64_t start = platform::MonotonicNanoseconds();
  next(window);
  call_watch::Watch& watch = call_watch::TheWatch();
  if (!watch.on) return;
  watch.calls += 'w';
  watch.swap_nanoseconds.push_back(platform::MonotonicNanoseconds() - start);
}

void SDLCALL SDL_PumpEvents() {
  static auto* next = call_watch::Next<void()>("SDL_PumpEvents");
  call_watch::Note('p');
  next();
}

int SDLCALL SDL_PollEvent(SDL_Event* event) {  // pumps when its queue is empty
  static auto* next = call_watch::Next<int(SDL_Event*)>("SDL_PollEvent");
  call_watch::Note('p');
  return next(event);
}

int nanosleep(const timespec* duration, timespec* left) {
  static auto* next = call_watch::Next<int(const timespec*, timespec*)>("nanosleep");
  call_watch::Note('s');
  return next(duration, left);
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* until, timespec* left) {
  static auto* next =
      call_watch::Next<int(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  call_watch::Note('s');
  const int result = next(clock, flags, until, left);
  call_watch::Watch& watch = call_watch::TheWatch();
  if (watch.on && clock == CLOCK_MONOTONIC && (flags & TIMER_ABSTIME) != 0) {
    const std::int64_t deadline = until->tv_sec * 1'000'000'000LL + until->tv_nsec;
    watch.wake_lateness.push_back(platform::MonotonicNanoseconds() - deadline);
  }
  return result;
}

}  // extern "C"
