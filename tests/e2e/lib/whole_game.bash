# whole_game.bash -- a whole game in the real program, sourced by whole_game*.sh with the variant to play.
#
# plain: the wall comes down, held fire scores, F10 clears the wall and the
# rocket lifts off to the level-complete click, which starts level 2 with 8
# rows; the rocket is steered into the wall with F8 rows until the game is
# over, it tumbles away, and once the blocks have fallen a click starts a
# new game at level 1; Escape ends with exit code 0.
# fullscreen: the same, switched to the 1920 by 1080 screen with black bars
# after the first score, and back to the window before the end.
# pad: F5 to the pad with none plugged in: the rocket keeps its line whatever
# the mouse does, F10 still ends the level, and back on the mouse a click
# starts level 2.
variant=$1
source "$(dirname "${BASH_SOURCE[0]}")/game.bash"

# Waits for the start of level $1 with $2 rows and "Score: $3". The rows
# are counted within 8 s of the level line showing: by the timer the next
# row comes 9 s or more after the level start.
level_begins() {
  wait_for "\"Level: $1\" and \"Score: $3\" in play" 30 \
    'in_play && [[ "$level" == "Level: '"$1"'" && "$score" == "Score: '"$3"'" ]]'
  wait_for "a wall of $2 rows at level $1" 8 '(( rows == '"$2"' ))'
}

start_game "$game"
point 320 250
level_begins 1 5 0
say "the wall came down: 5 rows, $state, $level, $score"

if [[ $variant == pad ]]; then
  key F5
  wait_for "\"F5: Controller (X360 pad)\"" 15 '[[ "$controller" == "F5: Controller (X360 pad)" ]]'
  # Where the rocket comes to rest: the control position the mouse left.
  line_x=-100 line_y=-100
  wait_for "the rocket at rest in pad mode" 15 \
    '[[ "$rocket_x" != - ]] && (( rocket_x - line_x <= 3 && line_x - rocket_x <= 3 &&
      rocket_y - line_y <= 3 && line_y - rocket_y <= 3 ))' \
    '[[ "$rocket_x" != - ]] && line_x=$rocket_x line_y=$rocket_y'
  # The pad's line holds whatever the pointer does; each grab is some frames
  # on. Following the pointer would take the rocket a hundred units or more;
  # its red's centre wavers by a few with the exhaust below it.
  for spot in "100 200" "560 300" "40 450" "600 60" "320 100" "200 420"; do
    alive
    point $spot
    sleep 0.3
    look || continue
    [[ "$rocket_x" != - ]] && (( rocket_x < line_x - 20 || rocket_x > line_x + 20 ||
      rocket_y < line_y - 20 || rocket_y > line_y + 20 )) &&
      fail "in pad mode the rocket followed the mouse from ($line_x, $line_y) to ($rocket_x, $rocket_y)"
  done
  say "pad mode with no pad: the rocket stayed at ($line_x, $line_y) while the pointer moved"
else
  xdotool mousedown 1
  n=0
  wait_for "a score above 0 while firing" 30 '(( $(score_value) > 0 ))' \
    'point $((200 + (n % 5) * 60)) 250; n=$((n + 1))'
  xdotool mouseup 1
  say "held fire broke blocks: $score"
fi

if [[ $variant == fullscreen ]]; then
  key F11
  wait_for "the 1920x1080 full screen with black bars and the game going on" 20 \
    'geometry; (( grab_w == 1920 && grab_h == 1080 )) && [[ $bars == black ]] && in_play &&
     (( $(score_value) > 0 ))'
  say "F11: a ${grab_w}x${grab_h} full screen with black bars, $state, $score"
fi

# F10 clears the wall; the rocket eases to the bottom centre and lifts off.
point 320 300  # the cross clear of the banner
key F10
launch=
wait_for "the level end after F10" 20 \
  '(( rows == 0 )) && [[ "$state" == "State: Level complete, "* ]]'
wait_for "\"State: Level complete, awaiting mouse click\" with the rocket gone above the top" 30 \
  '[[ "$state" == "State: Level complete, awaiting mouse click" && "$rocket_x" == - &&
     "$banner" == "W E L L   D O N E   --   C L I C K   M O U S E" ]]' \
  '[[ "$state" == *launching* && "$rocket_y" != - ]] && launch+=" $rocket_y"'
kept_score=$score
say "F10: the wall cleared, the rocket lifted off (its y seen at:$launch), the banner asks for a click"

if [[ $variant == pad ]]; then
  # With the pad in charge a mouse click does not go on: back to the mouse.
  key F5
  wait_for "\"F5: Controller (mouse)\"" 15 '[[ "$controller" == "F5: Controller (mouse)" ]]'
fi
point 320 300
click
level_begins 2 8 "${kept_score#Score: }"
say "the click started level 2: 8 rows, $score"

if [[ $variant != pad ]]; then
  # Left to die: into the wall, with F8 rows, until the shields are gone.
  sweep=0
  wait_for "a game over with the rocket in the wall" 40 \
    '[[ "$state" == "State: Game over, awaiting mouse click" ]]' \
    '(( sweep % 3 == 0 )) && key F8; point $((60 + (sweep % 8) * 70)) 50; sweep=$((sweep + 1))'
  say "game over: $state, banner \"$banner\""
  point 320 300
  # The tumble: the rocket falls, bounces and spins, then is gone with the score line.
  tumble=
  wait_for "the rocket tumbling away and the score line gone" 30 '[[ "$score" == - && "$rocket_x" == - ]]' \
    '[[ "$rocket_x" != - ]] && tumble+=" ($rocket_x, $rocket_y)"'
  [[ -n "$tumble" ]] || fail "no rocket was seen tumbling after the game over"
  say "the rocket tumbled (seen at$tumble) and was removed"
  wait_for "the click prompt once the blocks have fallen" 40 \
    '[[ "$banner" == "G A M E   O V E R   --   C L I C K   M O U S E" ]]'
  # An F8 pressed after the shields gave out is still counted and would add
  # a row to the new game; a pause clears the key counts.
  key p
  wait_for "the pause banner over the game over" 15 \
    '[[ "$banner" == "P A U S E D   --   H I T   [P]   O R   C L I C K   M O U S E" ]]'
  key p
  wait_for "the game over again after the pause" 15 \
    '[[ "$state" == "State: Game over, awaiting mouse click" &&
       "$banner" == "G A M E   O V E R   --   C L I C K   M O U S E" ]]'
  click
  level_begins 1 5 0
  say "the click started a new game: $level, $score, 5 rows"
fi

if [[ $variant == fullscreen ]]; then
  key F11
  wait_for "the 1024x768 window again" 20 \
    'geometry; (( grab_w == 1024 && grab_h == 768 )) && [[ "$state" == "State: "* ]]'
  say "F11 again: back to the ${grab_w}x${grab_h} window, $state"
fi

end_with_escape
say "the whole game ($variant) played and ended with exit code 0"
