#!/usr/bin/env bash
# An instant click in the real program under the X server: `xdotool click 1`
# presses and lets go within one frame, and at the level-complete banner it
# still goes on to level 2.
set -uo pipefail
game=$1
source "$(dirname "$0")/lib/game.bash"

start_game "$game"
point 320 300  # the cross clear of the banner
wait_for "level 1 in play" 30 'in_play && [[ "$level" == "Level: 1" ]]'
key F10
wait_for "the level-complete banner" 30 \
  '[[ "$state" == "State: Level complete, awaiting mouse click" &&
     "$banner" == "W E L L   D O N E   --   C L I C K   M O U S E" ]]'
say "F10: the banner asks for a click"

xdotool click 1
wait_for "level 2 after one instant click" 20 'in_play && [[ "$level" == "Level: 2" ]]'
say "the instant click started level 2: $level, $state"

end_with_escape
say "ended with exit code 0"
