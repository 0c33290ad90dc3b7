#!/usr/bin/env bash
# A whole game, switched to full screen with F11 after the first score and back to the window before the end.
set -uo pipefail
game=$1
source "$(dirname "$0")/lib/whole_game.bash" fullscreen
