#!/usr/bin/env bash
# The game window and its input, driven from outside with xdotool: title, size and icon of the window,
# keys and buttons as each step sees them (taps and clicks shorter than a step, held keys and buttons),
# and closing the window through the window manager's delete message.
set -uo pipefail
source "$(dirname "$0")/window.bash"

game_folder
icon_png 2 2 "$work/game/assets/icon.png"

# The data file has no rooms: the test hook keeps the game in its main loop (at most 60 s, room for a
# loaded machine).
start_runner 3600 -noaudio
window=$(find_window)
[ -n "$window" ] || fail "no window appeared"
wait_steps 3

# The window: title, size, fixed size and the icon decoded from the bundle's icon.png.
[ "$(xprop -id "$window" -notype WM_NAME)" = 'WM_NAME = "Created with the runner"' ] || fail "title: $(xprop -id "$window" WM_NAME)"
xdotool getwindowgeometry "$window" | grep -q "Geometry: 800x480" || fail "size: $(xdotool getwindowgeometry "$window")"
xprop -id "$window" WM_NORMAL_HINTS | grep -q "maximum size: 800 by 480" || fail "the window can be resized"
icon=$(xprop -id "$window" -notype -f _NET_WM_ICON 32x ' $0+' _NET_WM_ICON)
[ "$icon" = "_NET_WM_ICON 0x2, 0x2, 0xffff0000, 0xffff0000, 0xffff0000, 0xffff0000" ] || fail "icon: $icon"
grep -q "^Icon: w=2 h=2$" "$work/out.txt" || fail "no icon line"

xdotool windowfocus --sync "$window" || fail "cannot focus the window"

# "a" goes down and up between two steps, five times (a tap shorter than a step, as xdotool key sends it):
# each time the next step sees it pressed and released (never held), and the typed text.
for i in 1 2 3 4 5; do
  between_steps xdotool key a
  wait_log "keys_pressed=65 keys_released=65 .*keyboard_string=a\{$i\}$"
done
[ "$(count_log "keys_pressed=65 keys_released=65 ")" -eq 5 ] || fail "a tap is not pressed and released in one step"
[ "$(count_log "keys_pressed=65 ")" -eq 5 ] || fail "a tap is not pressed once"
[ "$(count_log "keys_released=65 ")" -eq 5 ] || fail "a tap is not released once"
[ "$(count_log "keys_down=65 ")" -eq 0 ] || fail "a press that came and went shows as held"
# Without holding the runner: a tap sent at any moment of a step still shows as pressed.
xdotool key b
wait_log "keys_pressed=66 .*keyboard_string=aaaaab$"

# The right arrow held over many steps: one press, held in between, one release, no text.
xdotool keydown Right
sleep 0.5
xdotool keyup Right
wait_log "keys_released=39 "
[ "$(count_log "keys_pressed=39 ")" -eq 1 ] || fail "a held key is not pressed exactly once"
[ "$(count_log "keys_released=39 ")" -eq 1 ] || fail "a held key is not released exactly once"
[ "$(count_log "keys_down=39 ")" -ge 2 ] || fail "a held key is not down over several steps"
grep -q "keyboard_string=aaaaab.\+" "$log" && fail "the arrow key typed text"

# A click between two steps at (10, 20): pressed and released in one step, and the pointer where it clicked.
xdotool mousemove --window "$window" 10 20
wait_log "mouse=10,20 "
between_steps xdotool click 1
wait_log "buttons_released=1 "
[ "$(count_log "buttons_released=1 ")" -eq 1 ] || fail "the click is not released once"
[ "$(count_log "buttons_pressed=1 buttons_released=1 ")" -eq 1 ] || fail "a click within one step is not pressed"
grep "buttons_released=1 " "$log" | grep -q "mouse=10,20 " || fail "the click is not at 10,20"

# X11's right button (3) is the game's button 2: pressed once, held, released once.
xdotool mousedown 3
sleep 0.3
xdotool mouseup 3
wait_log "buttons_released=2 "
[ "$(count_log "buttons_pressed=2 ")" -eq 1 ] || fail "the held right button is not pressed once"
[ "$(count_log "buttons_down=2 ")" -ge 2 ] || fail "the held right button is not down over several steps"

# The window manager's delete message: "Window closed", an orderly end and status 0.
send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 30
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
grep -q "^Window closed$" "$work/out.txt" || fail "no \"Window closed\" line"
[ "$(wc -l <"$log")" -lt 3600 ] || fail "the game ran to its end instead of closing"

echo "PASS"
