-- The demo race: the player's car, steered by this script along the centre line, against the
-- three computer cars of "level1" for RACE_LAPS laps (default 3). It prints one line per lap
-- and per race event, then the result table; when every car has finished (or the race has
-- run out of time) it stops and deletes the level and stops its own process, which ends the
-- run.

local LEVEL = "level1"
local COMPUTER_CARS = 3
local COMPUTER_NAMES = { "tvr1", "tvr2", "tvr3" } -- the level's opponents, in load order
local LAPS = tonumber(os.getenv("RACE_LAPS") or "") or 3
local TIME_LIMIT = 90 * LAPS -- seconds of race time before the race is called off
local LOOK_AHEAD = 3         -- lines of the centre path ahead of the car that it steers to
local STEERING_GAIN = 2.0    -- steering per radian between the car's heading and its aim

local function Report(fmt, ...)
    print(string.format(fmt, ...))
end

local function TimeText(t)
    local minutes = math.floor(t / 60)
    return string.format("%d:%05.2f", minutes, t - 60 * minutes)
end

-- The centre path as the points the cars are measured against: the centre of every line,
-- from the first line round to it again.
local function ReadRing()
    local ring = {}
    local x0, y0 = GetSplineLinePoint(0)
    ring[1] = { x0, y0 }
    for n = 1, 10000 do
        local x, y = GetSplineLinePoint(n)
        if x == x0 and y == y0 then
            break
        end
        ring[#ring + 1] = { x, y }
    end
    return ring
end

-- The index of the ring's point nearest to (x, y); the first such index when several are as near.
local function NearestByScan(ring, x, y)
    local best, bestDistance = 1, math.huge
    for i, p in ipairs(ring) do
        local dx, dy = p[1] - x, p[2] - y
        local d = dx * dx + dy * dy
        if d < bestDistance then
            best, bestDistance = i, d
        end
    end
    return best
end

-- The ring's points sorted into square cells about two points apart, so that a car's nearest
-- point is looked for in the cells around it, not over the whole ring on every frame.
local function GridOf(ring)
    local length = 0
    for i = 2, #ring do
        length = length + math.sqrt((ring[i][1] - ring[i - 1][1]) ^ 2 + (ring[i][2] - ring[i - 1][2]) ^ 2)
    end
    local grid = { size = math.max(2 * length / math.max(#ring - 1, 1), 1), cells = {}, xs = {}, ys = {},
                   low = { math.huge, math.huge }, high = { -math.huge, -math.huge } }
    local low, high = grid.low, grid.high
    for i, p in ipairs(ring) do
        grid.xs[i], grid.ys[i] = p[1], p[2]
        local cx, cy = math.floor(p[1] / grid.size), math.floor(p[2] / grid.size)
        low[1], low[2] = math.min(low[1], cx), math.min(low[2], cy)
        high[1], high[2] = math.max(high[1], cx), math.max(high[2], cy)
        local column = grid.cells[cx] or {}
        grid.cells[cx] = column
        local cell = column[cy] or {}
        column[cy] = cell
        cell[#cell + 1] = i
    end
    return grid
end

-- The nearest to (x, y) of the best point so far and a cell's points; a tie goes to the lower
-- index.
local function NearestInCell(grid, cell, x, y, best, bestDistance)
    if cell then
        local xs, ys = grid.xs, grid.ys
        for n = 1, #cell do
            local k = cell[n]
            local dx, dy = xs[k] - x, ys[k] - y
            local d = dx * dx + dy * dy
            if d < bestDistance or (d == bestDistance and k < best) then
                best, bestDistance = k, d
            end
        end
    end
    return best, bestDistance
end

-- The same point as NearestByScan. The cells are searched in growing squares round the car's
-- own; every point outside a square lies beyond the square's edge, so once the nearest edge is
-- further than the best point found (by a margin rounding cannot cross) no other point can be
-- as near.
local function Nearest(ring, grid, x, y)
    local size, cells = grid.size, grid.cells
    local cx, cy = math.floor(x / size), math.floor(y / size)
    -- Off the grid (or no number) the squares would grow for as long as the car is far.
    if not (cx >= grid.low[1] and cx <= grid.high[1] and cy >= grid.low[2] and cy <= grid.high[2]) then
        return NearestByScan(ring, x, y)
    end
    local best, bestDistance = 1, math.huge
    local r = 0
    while true do
        for i = cx - r, cx + r do
            local column = cells[i]
            if column and (i == cx - r or i == cx + r) then
                for j = cy - r, cy + r do
                    best, bestDistance = NearestInCell(grid, column[j], x, y, best, bestDistance)
                end
            elseif column then
                best, bestDistance = NearestInCell(grid, column[cy - r], x, y, best, bestDistance)
                best, bestDistance = NearestInCell(grid, column[cy + r], x, y, best, bestDistance)
            end
        end
        local edge = math.min(x - (cx - r) * size, (cx + r + 1) * size - x, y - (cy - r) * size,
                              (cy + r + 1) * size - y)
        if edge > 0 and edge * edge > bestDistance * (1 + 1e-9) then
            return best
        end
        if cx - r <= grid.low[1] and cx + r >= grid.high[1] and cy - r <= grid.low[2]
            and cy + r >= grid.high[2] then
            return best
        end
        r = r + 1
    end
end

LoadActions("Actions.cfg")            -- the race's key bindings, as the game reads them
SetPlayerType(false)                  -- the player drives for the Sunguard side
SetLevelTransportCount(COMPUTER_CARS) -- the computer drivers take part
SetNumRounds(LAPS)
InitLevel(LEVEL, false, false)
Report("level %s loaded: %d laps", LEVEL, LAPS)

local ring = ReadRing()
local grid = GridOf(ring)
local cars = {}
local player = nil
local clock = 0

local function NewCar(name, object)
    local x, y = GetPosition(object)
    local index = Nearest(ring, grid, x, y)
    -- Where the car starts, in lines from the first line: behind it for a car on the grid.
    local offset = index - 1
    if offset > #ring / 2 then
        offset = offset - #ring
    end
    return { name = name, object = object, index = index, distance = offset, laps = 0,
             lapStart = 0 }
end

-- Every car names this script in its description and reports as it joins: the computer cars
-- in load order, then the player's car.
local function TakeCar(object)
    local px, py = GetPlayerPosition()
    local x, y = GetPosition(object)
    if not player and x == px and y == py then
        player = NewCar("player", object)
        cars[#cars + 1] = player
    else
        cars[#cars + 1] = NewCar(COMPUTER_NAMES[#cars + 1] or "car", object)
    end
end

-- Kept quiet: the display's updates, what every collision reports and the time bonuses
-- (the checkpoint countdown is not running).
local QUIET = { set_money = true, init_game_interface = true, update_game_interface = true,
                damage = true, mouse_move = true, update_arrows = true, set_car_params = true,
                set_car_params2 = true, bonus_points = true }

local function Hear()
    while SetNextCommand(ScriptProcess) do
        local command = GetCurrentCommand(ScriptProcess)
        local params = { GetCurrentParams(ScriptProcess) }
        if command == "add_object" then
            TakeCar(StringToPointer(params[1]))
        elseif command == "show_message" or command == "place" or command == "checkpoint" then
            Report("%s\t%s", TimeText(clock), params[1])
        elseif command == "game_over" then
            Report("%s\tgame over", TimeText(clock))
        elseif not QUIET[command] then
            Report("%s\t%s\t%s", TimeText(clock), command, table.concat(params, ","))
        end
    end
end

-- A computer car's laps are counted on the ring: its distance is its start offset plus every
-- step it has made since, and a lap ends each time the distance passes a further whole ring,
-- however the car wobbles over the line.
local function AdvanceComputerCar(car)
    local x, y = GetPosition(car.object)
    local n = #ring
    local index = Nearest(ring, grid, x, y)
    local step = index - car.index
    if step > n / 2 then
        step = step - n
    elseif step < -n / 2 then
        step = step + n
    end
    car.index = index
    car.distance = car.distance + step
    if car.total or car.distance < (car.laps + 1) * n then
        return
    end
    car.laps = car.laps + 1
    local lap = clock - car.lapStart
    car.lapStart = clock
    car.best = math.min(car.best or lap, lap)
    if car.laps >= LAPS then
        car.total = clock
    end
    Report("%s\t%s\tlap %d\t%s", TimeText(clock), car.name, car.laps, TimeText(lap))
end

-- The race's time table holds the first ten laps; later laps are timed here, from the end of
-- the lap before.
local TIMED_LAPS = 10

-- The player's lap time: as the race keeps it while its table reaches, then by this clock.
local function PlayerLapTime(lap)
    if lap > TIMED_LAPS then
        return clock - player.lapStart
    end
    local _, times = UpdateRoundsTime()
    local k = 4 * (lap - 1)
    return times[k + 1] * 60 + times[k + 2] + times[k + 3] / 100
end

-- The player's laps as the race counts them: each lap it completes is reported with its time,
-- and the best lap and the total come from the same times.
local function AdvancePlayer()
    local x, y = GetPosition(player.object)
    player.index = Nearest(ring, grid, x, y)
    while GetCurrentRound() > player.laps + 1 and player.laps < LAPS do
        local lap = PlayerLapTime(player.laps + 1)
        player.laps = player.laps + 1
        player.lapStart = clock
        player.elapsed = (player.elapsed or 0) + lap
        player.best = math.min(player.best or lap, lap)
        if player.laps >= LAPS then
            player.total = player.elapsed
        end
        Report("%s\tplayer\tlap %d\t%s", TimeText(clock), player.laps, TimeText(lap))
    end
end

-- The player's car aims at a point a few lines ahead on the centre line, at full throttle.
local function Steer()
    local x, y = GetPosition(player.object)
    local target = ring[(player.index - 1 + LOOK_AHEAD) % #ring + 1]
    local fx, fy = GetPlayerDirection()
    local tx, ty = target[1] - x, target[2] - y
    local turn = math.atan2(fx * ty - fy * tx, fx * tx + fy * ty)
    local steering = math.max(-1, math.min(1, -STEERING_GAIN * turn))
    SetCarParams(player.object, 1.0, steering)
end

-- Finished cars by their total time, then the others by how far they came.
local function ResultTable()
    local order = {}
    for _, car in ipairs(cars) do
        order[#order + 1] = car
    end
    table.sort(order, function(a, b)
        if (a.total ~= nil) ~= (b.total ~= nil) then
            return a.total ~= nil
        end
        if a.total then
            return a.total < b.total
        end
        return a.laps > b.laps
    end)
    Report("place\tcar\tbest lap\ttotal")
    for place, car in ipairs(order) do
        Report("%d\t%s\t%s\t%s", place, car.name, car.best and TimeText(car.best) or "-",
               car.total and TimeText(car.total) or "did not finish")
    end
end

local function EndRace(reason)
    Report("%s\t%s", TimeText(clock), reason)
    ResultTable()
    StopLevel()
    DeleteLevel()
    StopScript(ScriptProcess)
end

Hear()
if not player then
    error("the player's car did not join the race")
end
StartLevel()
SetPlaceToFinish(2) -- the first three places finish
SetUpdateTime(true) -- the race clocks run

function OnFrame(step)
    clock = clock + step
    Hear()
    local everyone = true
    for _, car in ipairs(cars) do
        if car == player then
            AdvancePlayer()
        else
            AdvanceComputerCar(car)
        end
        everyone = everyone and car.total ~= nil
    end
    if everyone then
        EndRace("every car has finished")
    elseif clock > TIME_LIMIT then
        EndRace("time is up")
    else
        Steer()
    end
end
