// services.cpp -- the window title, message boxes, the debug log and the end.
#include <cstdlib>
#include <string>

#include "backend.h"
#include "core_state.h"
#include "platform.h"

namespace platform {
namespace {

std::string& Title() {
  static std::string title;
  return title;
}

}  // namespace

void ResetServices() { Title().clear(); }

}  // namespace platform

void SetWindowTitle(const std::string& title) {
  platform::Title() = title;
  if (platform::HasBackend()) platform::CurrentBackend().SetTitle(title);
}

const std::string& WindowTitle() { return platform::Title(); }

void Notify(const std::string& text, int serious) {
  static_cast<void>(serious);  // every message box gets the same warning look
  platform::CurrentBackend().ShowMessage(WindowTitle(), text);
}

void WriteDebugLog(const std::string& text) { static_cast<void>(text); }

void EndProgram() {
  CloseDisplay();
  platform::CurrentBackend().Exit(0);
  std::abort();  // Exit does not return
}
