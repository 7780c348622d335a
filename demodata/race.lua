-- The demo race: loads "level1", runs the frames brelock-host gives it, and reports what it
-- hears and where the player's car is once a second of game time.
-- StartLevel, StopLevel and DeleteLevel join as the level's script functions land; until
-- then the level stands with its cars settling on the road, and the run ends with it.

local LEVEL = "level1"
local clock = 0
local nextReport = 0

local function Report(fmt, ...)
    print(string.format(fmt, ...))
end

InitLevel(LEVEL, false, false)
if StartLevel then
    StartLevel()
end
Report("level %s loaded", LEVEL)

local function Round(value)
    return math.floor(value * 100 + 0.5) / 100
end

function OnFrame(step)
    clock = clock + step
    while SetNextCommand(ScriptProcess) do
        Report("%.2f\t%s\t%s", clock, GetCurrentCommand(ScriptProcess),
               GetCurrentParams(ScriptProcess))
    end
    if clock >= nextReport then
        local x, y, z = GetPlayerPosition()
        Report("%.2f\tplayer at\t%.2f\t%.2f\t%.2f", clock, Round(x), Round(y), Round(z))
        nextReport = nextReport + 1
    end
end
