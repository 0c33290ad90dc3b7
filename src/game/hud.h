// hud.h -- sound effects, shadowed text, the heads-up display, the banners
// and the walks that draw the scene's objects.
#pragma once

#include <string>

#include "platform/platform.h"

class VarPack;

void PlaySfx(const SoundRef& sound, float relative_volume, float pan);
void DrawShadowText(const std::string& text, int x, int y);
// The same at a real-valued position, as the score pop-ups use it.
void DrawShadowTextAt(const std::string& text, float x, float y);
std::string OnOff(int flag);
// The local time of day at the bottom right, 20 units from the edge.
void DrawClock();
void DrawHUD(VarPack& vp);
void DrawMessages(VarPack& vp);
void DrawObjects();
void DrawSmokeTrails();
