#!/usr/bin/env bash
# A whole game in the real program under the X server: two levels, a game over, a new game, the exit.
set -uo pipefail
game=$1
source "$(dirname "$0")/lib/whole_game.bash" plain
