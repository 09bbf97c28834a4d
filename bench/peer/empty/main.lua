-- Prints "ready" when the main loop runs its first update.
local done = false
function love.update()
  if not done then
    done = true
    print("ready")
    io.stdout:flush()
  end
end
