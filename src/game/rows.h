// rows.h -- the rules of a level: the rows of blocks, the row timer, level
// end, game over, the clicks that go on, and clearing the objects.
#pragma once

class VarPack;

void ClearObjects();
void AddBlockRows(int count);
void UpdateRows(VarPack& vp);
void CheckPlayerDead(VarPack& vp);
void GameOver(VarPack& vp);
void CheckRestartClick(VarPack& vp);
void CheckNextLevelClick(VarPack& vp);

// The colour and strength that a filled slot pair's draws give it.
struct PairLook {
  int r;
  int g;
  int b;
  int strength;
};

// Whether a slot pair's presence draw, RandomInt(100, 1), fills it.
bool PairFilled(int presence_draw);
// The pair's look from its three colour draws and its white draw.
PairLook LookOfPair(int red_draw, int green_draw, int blue_draw, int white_draw);
// The rows the next level starts with, after a level with `layers` rows.
int NextLevelLayers(int layers);
