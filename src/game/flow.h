// flow.h -- the game's flow of control: the level loop, the frame loop with
// its eleven-state machine, the fades and the pause.
#pragma once

#include <string>

class VarPack;

constexpr int STATE_NOTSTARTED = 0;
constexpr int STATE_PLAYING = 1;
constexpr int STATE_GAMEOVER = 2;
constexpr int STATE_PAUSED = 3;
constexpr int STATE_ENDING = 4;
constexpr int STATE_LEVELCOMPLETEANIM = 5;
constexpr int STATE_LEVELCOMPLETE = 6;
constexpr int STATE_RESETTING = 7;
constexpr int STATE_LEVELSTARTING = 8;
constexpr int STATE_LEVELUP = 9;
constexpr int STATE_CLEARINGBLOCKS = 10;

extern int game_state;  // changed only through SetState

void RunGame();
void SetupLevel(VarPack& vp);
void StartLevel(VarPack& vp);
void PlayLevel(VarPack& vp);
void UpdateState(VarPack& vp);
void UpdateObjects(VarPack& vp);
void DrawFrame(VarPack& vp);
void UpdateFades(VarPack& vp);
void PauseGame(VarPack& vp);
void SetState(int state);
std::string StateName(const std::string& state_text);
void DrawStateText();

// Puts the system pointer where VMouseX and VMouseY read the game position
// (x, y): the bar offsets of the current virtual screen are added.
void MovePointerToGame(float x, float y);
// Where Space saves the screenshot.
std::string ScreenshotPath();
