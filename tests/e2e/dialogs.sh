#!/usr/bin/env bash
# The dialog kit driven from outside with xdotool: the modal question, the asynchronous text input and
# message answered in turn with their async events, the question that no key answers and its place, the
# code-error dialog whose "Abort" ends the game with status 1 (its report on the console once it is closed),
# the same fatal report under "-noerrors" ending it with status 1 too, the modal messages of action_message
# and show_message, also under "-headless", and the pointer read at an Expose of the game window while a
# message is open.
set -uo pipefail
source "$(dirname "$0")/window.bash"

# find_dialog title WxH: the id of the visible window of that title and size (30 s at most, as a loaded
# machine may be slow to map it).
find_dialog()
{
  local deadline=$((SECONDS + 30)) w
  while [ "$SECONDS" -lt "$deadline" ]; do
    runner_alive || return 1
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $2\$"; then
        echo "$w"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

# wait_gone window: until the window is no longer visible (30 s at most).
wait_gone()
{
  local deadline=$((SECONDS + 30))
  while xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the dialog stayed open"
    sleep 0.2
  done
}

# wait_line pattern: until the log holds a matching line (30 s at most).
wait_line()
{
  local deadline=$((SECONDS + 30))
  until grep -q -- "$1" "$log"; do
    runner_alive || fail "the runner ended before the log showed: $1"
    [ "$SECONDS" -lt "$deadline" ] || fail "the log did not show within 30 s: $1"
    sleep 0.1
  done
}

# click window x y: press and release the left button at that point of the window.
click()
{
  xdotool mousemove --window "$1" "$2" "$3" && sleep 0.3 && xdotool click 1
}

title="Created with the runner"
game_folder

# The question, then the text input and the message that waits behind it.
export RUNNER_TEST_CALLS="show_question|Quit the game?;get_string_async|Your name?|abc;show_message_async|Hello"
start_runner 100000 -noaudio
dialog=$(find_dialog "$title" 480x240) || fail "no question dialog"
click "$dialog" 120 200 || fail "cannot click YES"
wait_line "^call show_question = 1$"

dialog=$(find_dialog "$title" 480x240) || fail "no input dialog"
wait_line "^call show_message_async = "
input_id=$(sed -n 's/^call get_string_async = //p' "$log")
message_id=$(sed -n 's/^call show_message_async = //p' "$log")
[ "$message_id" -gt "$input_id" ] || fail "ids: $input_id then $message_id"
xdotool windowfocus --sync "$dialog" 2>/dev/null
sleep 0.5
xdotool key --delay 50 BackSpace BackSpace BackSpace || fail "cannot type"
xdotool type --delay 50 "12abc" || fail "cannot type"
sleep 0.5
xdotool key Return  # Return does not close the dialog
click "$dialog" 120 200 || fail "cannot click OK"
wait_line "^async 63 "
line=$(grep "^async 63 " "$log" | head -n 1)
for field in "id=$input_id" "result=12abc" "value=12" "status=1"; do
  echo "$line" | grep -q " $field\( \|$\)" || fail "input event lacks $field: $line"
done

# The message comes up once the input is answered; its window-manager close gives status 0.
dialog=$(find_dialog "$title" 480x240) || fail "no message dialog"
sleep 0.5
send_delete_window "$dialog" || fail "cannot close the message"
deadline=$((SECONDS + 30))
until [ "$(grep -c "^async 63 " "$log")" -ge 2 ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "no message event"
  sleep 0.1
done
line=$(grep "^async 63 " "$log" | sed -n 2p)
echo "$line" | grep -q " id=$message_id " || fail "message event: $line"
echo "$line" | grep -q " status=0$" || fail "message event: $line"
grep -q "^Dialog Window closed$" "$work/out.txt" || fail "no \"Dialog Window closed\" line"

window=$(find_dialog "$title" 800x480) || fail "no game window"
send_delete_window "$window" || fail "cannot close the game window"
wait_runner 30
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"

# Return and Escape leave the question open: only its buttons (or the window manager) answer it. It opens
# where the dialog window was made, centred on the game window's size (800 x 480 here): at (160, 120) of
# the screen.
export RUNNER_TEST_CALLS="show_question|Quit the game?"
start_runner 100000 -noaudio
window=$(find_dialog "$title" 800x480) || fail "no game window"
dialog=$(find_dialog "$title" 480x240) || fail "no question dialog"
dialog_at=$(xdotool getwindowgeometry "$dialog" | sed -n 's/^ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
[ "$dialog_at" = "160 120" ] || fail "the question is at ($dialog_at), not at (160, 120)"
xdotool windowfocus --sync "$dialog" 2>/dev/null
sleep 0.3
xdotool key Return Escape KP_Enter || fail "cannot press the keys"
sleep 1
grep -q "^call show_question = " "$log" && fail "a key answered the question: $(grep "^call show_question" "$log")"
click "$dialog" 360 200 || fail "cannot click NO"
wait_line "^call show_question = 0$"
send_delete_window "$window" || fail "cannot close the game window"
wait_runner 30
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"

# The base library's message (behind action_message): a modal message dialog titled with the caption
# whose "OK" lets the call return; the text does not go to the console then.
export RUNNER_TEST_CALLS="action_message|Hello there"
start_runner 100000 -noaudio
dialog=$(find_dialog "$title" 480x240) || fail "no message box"
click "$dialog" 240 210 || fail "cannot click OK"
wait_line "^call action_message = 1$"
grep -q "ShowMessage: Hello there" "$work/out.txt" && fail "the message went to the console instead of a dialog"
window=$(find_dialog "$title" 800x480) || fail "no game window"
send_delete_window "$window" || fail "cannot close the game window"
wait_runner 30
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"

# "-headless" turns off only the error dialogs: show_message and action_message still show their box,
# and nothing of either reaches the console.
export RUNNER_TEST_CALLS="show_message|Hi there;action_message|Hello there"
start_runner 100000 -noaudio -headless
for call in show_message action_message; do
  dialog=$(find_dialog "$title" 480x240) || fail "-headless: no message box for $call"
  click "$dialog" 240 210 || fail "-headless: cannot click OK"
  wait_line "^call $call = 1$"
done
grep -q "ShowMessage: " "$work/out.txt" && fail "-headless: a message went to the console instead of a dialog"
window=$(find_dialog "$title" 800x480) || fail "no game window"
send_delete_window "$window" || fail "cannot close the game window"
wait_runner 30
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"

# While a modal message is open the game window's pointer events are dropped, but an Expose of the game
# window reads where the pointer is: the first step after the dialog sees the pointer where it stood at
# that Expose (the pointer moved above the dialog, the dialog then moved off the game window to uncover
# it), not where the game saw it before the dialog. The close by the window manager leaves the pointer.
export RUNNER_TEST_CALLS="show_message|Hi there"
start_runner 100000 -noaudio
window=$(find_dialog "$title" 800x480) || fail "expose: no game window"
dialog=$(find_dialog "$title" 480x240) || fail "expose: no message box"
xdotool mousemove --window "$window" 600 60 || fail "expose: cannot move the pointer"
sleep 0.3
game_at=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
xdotool windowmove "$dialog" ${game_at% *} $((${game_at#* } + 500)) || fail "expose: cannot move the message box"
sleep 0.5
send_delete_window "$dialog" || fail "expose: cannot close the message box"
wait_line "^call show_message = "
deadline=$((SECONDS + 30))
until sed -n '/^call show_message = /,$p' "$log" | grep -q "^step "; do
  runner_alive || fail "expose: the runner ended"
  [ "$SECONDS" -lt "$deadline" ] || fail "expose: no step after the message"
  sleep 0.1
done
line=$(sed -n '/^call show_message = /,$p' "$log" | grep -m1 "^step ")
echo "$line" | grep -q " mouse=600,60 " || fail "expose: the first step after the message: $line"
send_delete_window "$window" || fail "cannot close the game window"
wait_runner 30
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"

# A fatal error report: the code-error dialog with "Abort" only; Abort ends the game with status 1.
export RUNNER_TEST_CALLS="show_error|Something broke|1"
start_runner 100000 -noaudio
dialog=$(find_dialog "Code Error..." 800x640) || fail "no code-error dialog"
# The report reaches the console once the box is closed, as the last step of showing it.
grep -q "Something broke" "$work/out.txt" && fail "the report is on the console while the box is open"
click "$dialog" 80 610 || fail "cannot click Abort"
wait_runner 30
[ "$status" -eq 1 ] || fail "Abort: exit status $status, expected 1"
grep -q "Something broke" "$work/out.txt" || fail "the report is not on the console after the box"

# "-noerrors": the same report shows no dialog and the game ends by itself, a failure all the same.
start_runner 100000 -noaudio -noerrors
wait_runner 30
[ "$status" -eq 1 ] || fail "-noerrors: exit status $status, expected 1"

echo "PASS"
