#!/usr/bin/env bash
# A level played in pad mode (F5) with no pad plugged in, to its end, and the next level begun with the mouse.
set -uo pipefail
game=$1
source "$(dirname "$0")/lib/whole_game.bash" pad
