-- The peer's empty game: a window and nothing else.
function love.conf(t)
  t.window.width = 800
  t.window.height = 600
  t.modules.audio = false
  t.modules.sound = false
end
