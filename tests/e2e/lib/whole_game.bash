# whole_game.bash -- a whole game in the real program, sourced by whole_game*.sh with the variant to play.
#
# plain: the wall comes down, held fire breaks blocks that fall and scores,
# F10 clears the wall and the rocket lifts off to the level-complete click,
# which starts level 2 with 8 rows; the rocket is steered into the wall with
# F8 rows until the game is over, a click while blocks still fall does
# nothing, the rocket tumbles away, and once the blocks have fallen a click
# starts a new game at level 1; Escape ends with exit code 0.
# fullscreen: the same, switched to the 1920 by 1080 screen with black bars
# after the first score, and back to the window before the end.
# pad: F5 to the pad with none plugged in: the rocket keeps its line whatever
# the mouse does, F10 still ends the level, and back on the mouse a click
# starts level 2.
variant=$1
source "$(dirname "${BASH_SOURCE[0]}")/game.bash"

# Waits for the start of level $1 with $2 rows and "Score: $3", the level
# having been asked for (the program started, or a click) at $asked_at. The
# wall comes down and fades in over its first 40 frames. The row timer runs
# on the clock, 9 s or more a row, so the clock says whether it can have
# added rows: until then the wall must come to exactly $2 rows, and stay
# there from one look to the next (on its way down it shows fewer); on a machine
# slow enough for a timer row to have come first, the wall, once the level
# is in play, has $2 up to one more for each 9 s since the level was asked for.
level_begins() {
  local number=$1 want=$2 most seen_after previous=-1
  wait_for "\"Level: $number\" and \"Score: $3\" in play, with no banner" 60 \
    'in_play && [[ "$level" == "Level: '"$number"'" && "$score" == "Score: '"$3"'" && "$banner" == - ]]'
  while :; do
    alive
    seen_after=$(( $(date +%s) - asked_at ))
    if (( seen_after < 9 )); then
      (( rows == want && previous == want )) && return 0
      previous=$rows
    else
      most=$(( want + seen_after / 9 ))
      [[ "$state" == "State: Playing" ]] && (( rows >= want && rows <= most )) && return 0
    fi
    (( seen_after < patience * 120 )) ||
      fail "the wall of level $number did not come to $want rows (to ${most:-$want} with timer rows)"
    look || :
  done
}

asked_at=$(date +%s)
start_game "$game"
point 320 250
level_begins 1 5 0
say "the wall came down: 5 rows, $state, $level, $score"

if [[ $variant == pad ]]; then
  key F5
  wait_for "\"F5: Controller (X360 pad)\"" 15 '[[ "$controller" == "F5: Controller (X360 pad)" ]]'
  # Where the rocket comes to rest: the control position the mouse left.
  line_x=-100 line_y=-100
  # At rest: within 3 units of one place for 3 s, so that on a slow game
  # looks several frames apart agree, not two looks of one frame.
  line_since=$(date +%s)
  wait_for "the rocket at rest in pad mode" 30 \
    '[[ "$rocket_x" != - ]] && if (( rocket_x - line_x <= 3 && line_x - rocket_x <= 3 &&
         rocket_y - line_y <= 3 && line_y - rocket_y <= 3 )); then
       (( $(date +%s) - line_since >= 3 ))
     else
       line_x=$rocket_x line_y=$rocket_y line_since=$(date +%s); false
     fi'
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
  # Moving along under the wall: broken blocks fall (a patch of 80 points
  # or more below the wall) and the score grows.
  xdotool mousedown 1
  n=0 most_falling=0
  wait_for "a score above 0 and a falling block while firing" 60 \
    '(( falling > most_falling )) && most_falling=$falling; (( $(score_value) > 0 && most_falling >= 80 ))' \
    'point $((200 + (n % 5) * 60)) 250; n=$((n + 1))'
  xdotool mouseup 1
  say "held fire broke blocks that fell (a patch of $most_falling points): $score"
fi

if [[ $variant == fullscreen ]]; then
  key F11
  wait_for "the 1920x1080 full screen with black bars and the game going on" 40 \
    'geometry; (( grab_w == 1920 && grab_h == 1080 )) && [[ $bars == black ]] && in_play &&
     (( $(score_value) > 0 ))'
  say "F11: a ${grab_w}x${grab_h} full screen with black bars, $state, $score"
fi

# F10 clears the wall; the rocket eases to the bottom centre and lifts off.
point 320 300  # the cross clear of the banner
key F10
launch=
wait_for "the level end after F10" 40 \
  '(( rows == 0 )) && [[ "$state" == "State: Level complete, "* ]]'
wait_for "\"State: Level complete, awaiting mouse click\" with the rocket gone above the top" 60 \
  '[[ "$state" == "State: Level complete, awaiting mouse click" && "$rocket_x" == - &&
     "$banner" == "W E L L   D O N E   --   C L I C K   M O U S E" ]] && (( $(score_value) >= 0 ))' \
  '[[ "$state" == *launching* && "$rocket_y" != - ]] && launch+=" $rocket_y"'
kept_score=$score  # read whole: a spark over a digit reads as "?"
say "F10: the wall cleared, the rocket lifted off (its y seen at:$launch), the banner asks for a click"

if [[ $variant == pad ]]; then
  # With the pad in charge a mouse click does not go on: back to the mouse.
  key F5
  wait_for "\"F5: Controller (mouse)\"" 15 '[[ "$controller" == "F5: Controller (mouse)" ]]'
fi
point 320 300
asked_at=$(date +%s)
click
level_begins 2 8 "${kept_score#Score: }"
say "the click started level 2: 8 rows, $score"

if [[ $variant != pad ]]; then
  # Left to die: into the wall, with F8 rows, until the shields are gone.
  sweep=0
  wait_for "a game over with the rocket in the wall" 60 \
    '[[ "$state" == "State: Game over, awaiting mouse click" ]]' \
    '(( sweep % 3 == 0 )) && key F8; point $((60 + (sweep % 8) * 70)) 50; sweep=$((sweep + 1))'
  say "game over: $state, banner \"$banner\""
  # The tumble: the rocket falls, bounces and spins, then is gone with the
  # score line; the look that saw the game over saw it start.
  tumble=
  [[ "$rocket_x" != - ]] && tumble+=" ($rocket_x, $rocket_y)"
  point 320 300
  # The blocks thrown up by the game over take 160 frames or more to fall
  # (the prompt to click shows once they have): a click before does nothing.
  [[ "$banner" != "G A M E   O V E R   --   C L I C K   M O U S E" ]] ||
    fail "the blocks had all fallen when the game over was first seen"
  click
  # Read until the state line is whole (a falling block may hide a letter).
  wait_for "the state line after a click while the blocks fell" 60 \
    '[[ "$state" == "State: Fading out on Game Over" ]] || in_play &&
       fail "a click while the blocks were falling ended the game over"
     [[ "$rocket_x" != - ]] && tumble+=" ($rocket_x, $rocket_y)"
     [[ "$state" == "State: Game over, awaiting mouse click" ]]'
  say "a click while the blocks fell did nothing: $state, banner \"$banner\""
  wait_for "the rocket tumbling away and the score line gone" 60 '[[ "$score" == - && "$rocket_x" == - ]]' \
    '[[ "$rocket_x" != - ]] && tumble+=" ($rocket_x, $rocket_y)"'
  [[ -n "$tumble" ]] || fail "no rocket was seen tumbling after the game over"
  say "the rocket tumbled (seen at$tumble) and was removed"
  wait_for "the click prompt once the blocks have fallen" 90 \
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
  asked_at=$(date +%s)
  click
  level_begins 1 5 0
  say "the click started a new game: $level, $score, 5 rows"
fi

if [[ $variant == fullscreen ]]; then
  key F11
  wait_for "the 1024x768 window again" 40 \
    'geometry; (( grab_w == 1024 && grab_h == 768 )) && [[ "$state" == "State: "* ]]'
  say "F11 again: back to the ${grab_w}x${grab_h} window, $state"
fi

end_with_escape
say "the whole game ($variant) played and ended with exit code 0"
