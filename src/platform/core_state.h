// core_state.h -- what the files of the platform core share among themselves
// (not part of the game's interface).
#pragma once

#include <cstdint>

#include "backend.h"

namespace platform {

// True once UseBackend has chosen a backend.
bool HasBackend();
// Counts the UseBackend calls, so a texture made by an earlier backend is
// never handed to, or destroyed on, a later one.
std::uint64_t BackendGeneration();

// The drawing state that every draw call carries.
DrawState& CurrentDrawState();
// Logical size = display size, origin 0, viewport = the whole display.
void ResetMappingToDisplay(int display_width, int display_height);

// Delivers the backend's pending events to the input state.
void PumpInput();
// Called as each frame is shown, before the events that follow it are pumped.
void EndInputFrame();
// Drops unread key and mouse presses, button states and wheel movement.
void FlushKeysAndMouse();

// Each puts its part of the core back to its state before any call; used
// when a new backend is chosen.
void ResetDisplayState();
void ResetDrawState();
void ResetInputState();
void ResetImageSettings();
void ResetServices();

}  // namespace platform
