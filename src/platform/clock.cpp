// clock.cpp -- the millisecond clock, waiting and the time of day.
#include <cstdio>
#include <ctime>
#include <string>

#include "backend.h"
#include "platform.h"

// The clock wraps like the system's: after about 24.8 days it turns negative.
int32_t Milliseconds() { return static_cast<int32_t>(platform::CurrentBackend().Ticks()); }

void Delay(int milliseconds) { platform::CurrentBackend().Sleep(milliseconds); }

std::string CurrentTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return "00:00:00";
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}
