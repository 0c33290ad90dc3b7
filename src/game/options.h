// options.h -- the option keys, the pause and exit keys, the master volume
// and the switch between the window and full screen.
#pragma once

class VarPack;

int HandleKeys(VarPack& vp);
int UpdateVolume();
int ToggleFullScreen(VarPack& vp);
