-- The same world as the runner's physics benchmark (mkbench physics N): 10 pixels a metre, gravity 10
-- metres a second squared down, a static floor (top at y 590) and two walls, and N boxes of 1 x 1 metre
-- (density 0.5, friction 0.2, restitution 0.1, damping 0.1) in rows of 50, 15 pixels apart, every other
-- row shifted by 5, from just above the floor up, falling into a pile. The world steps 1/60 s a frame
-- with 10 velocity and 10 position iterations, as the runner's world does by default; nothing is drawn.
-- The frames from the first through BENCH_STEPS (default 600) more are timed and "bench: physics T ms
-- per step (S steps, C ms of processor time a step)" is printed with the check of the pile ("bench: check ...").
local W, FLOOR, SIDE = 800, 590, 10
local count = tonumber(arg[#arg]) or 2000
local steps = tonumber(os.getenv("BENCH_STEPS") or "600")
local world
local done, start, cpuStart = 0, nil, nil

local function body(x, y, w, h, kind, density)
  local b = love.physics.newBody(world, x, y, kind)
  local shape = love.physics.newRectangleShape(w / 2, h / 2, w, h)
  local f = love.physics.newFixture(b, shape, density)
  f:setFriction(0.2)
  f:setRestitution(0.1)
  b:setLinearDamping(0.1)
  b:setAngularDamping(0.1)
  return b
end

function love.load()
  love.physics.setMeter(10)
  world = love.physics.newWorld(0, 10 * 10, true)
  body(0, FLOOR, W, SIDE, "static", 0)
  body(0, 0, SIDE, FLOOR, "static", 0)
  body(W - SIDE, 0, SIDE, FLOOR, "static", 0)
  for i = 0, count - 1 do
    local row, column = math.floor(i / 50), i % 50
    body(25 + column * 15 + (row % 2) * 5, FLOOR - 20 - row * 15, SIDE, SIDE, "dynamic", 0.5)
  end
end

-- The check of the pile, as the runner's: dynamic bodies at rest (slower than 0.5 metres a second) with
-- their centre between the walls and above the floor, and the touching contacts.
local function printCheck()
  local bodies, resting, touching = 0, 0, 0
  for _, b in ipairs(world:getBodies()) do
    if b:getType() == "dynamic" then
      bodies = bodies + 1
      local x, y = b:getWorldCenter()
      local vx, vy = b:getLinearVelocity()
      local inside = x > SIDE and x < W - SIDE and y > 0 and y < FLOOR
      if inside and math.sqrt(vx * vx + vy * vy) < 0.5 * 10 then resting = resting + 1 end
    end
  end
  for _, c in ipairs(world:getContacts()) do
    if c:isTouching() then touching = touching + 1 end
  end
  print(string.format("bench: check %d of %d bodies at rest above the floor, %d touching contacts", resting, bodies, touching))
end

function love.update()
  if done == 0 then start, cpuStart = love.timer.getTime(), os.clock() end
  if done >= steps then
    print(string.format("bench: physics %.3f ms per step (%d steps, %.3f ms of processor time a step)",
      (love.timer.getTime() - start) * 1000 / steps, steps, (os.clock() - cpuStart) * 1000 / steps))
    printCheck()
    io.stdout:flush()
    love.event.quit()
    return
  end
  world:update(1 / 60, 10, 10)
  done = done + 1
end

function love.draw()
end
