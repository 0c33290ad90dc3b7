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
