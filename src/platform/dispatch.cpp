// dispatch.cpp -- the chosen backend, the input sink and the program folder.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "backend.h"
#include "core_state.h"

namespace platform {
namespace {

// Owned, but never destroyed at exit: images held in static storage may
// still release their textures after main returns.
Backend* g_backend = nullptr;
std::uint64_t g_generation = 0;

// A relative TMPDIR names a folder under the one the program was started
// from; made absolute, it still does after the program changes folder.
void AnchorTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0' || folder[0] == '/') return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (!error) setenv("TMPDIR", absolute.c_str(), 1);
}

}  // namespace

void UseBackend(std::unique_ptr<Backend> backend) {
  delete g_backend;
  g_backend = backend.release();
  ++g_generation;
  ResetDisplayState();
  ResetDrawState();
  ResetInputState();
  ResetImageSettings();
  ResetServices();
}

Backend& CurrentBackend() {
  if (g_backend == nullptr) {
    std::fputs("tumblex: no platform backend chosen\n", stderr);
    std::abort();
  }
  return *g_backend;
}

bool HasBackend() { return g_backend != nullptr; }

std::uint64_t BackendGeneration() { return g_generation; }

void PumpInput() { CurrentBackend().PumpEvents(Input()); }

void EnterProgramFolder() {
  AnchorTempFolder();
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return;
  std::string folder(path, static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return;
  folder.resize(slash == 0 ? 1 : slash);
  if (chdir(folder.c_str()) != 0) {
    // Stay where we are; files are then looked up from the current folder.
  }
}

}  // namespace platform
