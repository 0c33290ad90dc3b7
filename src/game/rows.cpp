// rows.cpp -- the rules of a level: the rows of blocks, the row timer, level
// end, game over, the clicks that go on, and clearing the objects.
#include "game/rows.h"

#include "game/startup.h"

void ClearObjects() {
  // not built yet: ClearObjects
}

void AddBlockRows(int /*count*/) {
  // not built yet: AddBlockRows
}

void UpdateRows(VarPack& /*vp*/) {
  // not built yet: UpdateRows
}

void CheckPlayerDead(VarPack& /*vp*/) {
  // not built yet: CheckPlayerDead
}

void GameOver(VarPack& /*vp*/) {
  // not built yet: GameOver
}

void CheckRestartClick(VarPack& /*vp*/) {
  // not built yet: CheckRestartClick
}

void CheckNextLevelClick(VarPack& /*vp*/) {
  // not built yet: CheckNextLevelClick
}
