// pixmap.h -- waiting for the pictures SavePng writes in the background.
#pragma once

namespace platform {

// Waits until the newest picture SavePng has taken for each path is written
// and in place (an older one not yet in place is dropped). Reading a file
// through the platform waits so first, and so does the end of the program.
void WaitForSaves();

// The same; false when a picture failed to be written since the last call.
bool FinishSaves();

// Waits only for the pictures already handed to the saving thread, leaving
// grabs still out where they are: for when the display, and with it the
// drawing thread's GL, is gone.
void WaitForPicturesBeingWritten();

}  // namespace platform
