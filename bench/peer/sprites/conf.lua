-- The peer's sprite scenes' window: the same size as the runner's benchmark room, no vsync, no audio.
function love.conf(t)
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.window.title = "Bench"
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
