-- The board's shell script of the end-to-end case (the runner writes the board root in): it
-- selects style 0, sets the tempo, starts the arranger, plays C major on the MIDI input the
-- way a keyboard plugged in would, lets the style play for three seconds, stops and returns.
local root = [==[@ROOT@]==]
local function wait(seconds) os.execute("sleep " .. seconds) end
pkbdShell.styleSelect(0)
pkbdShell.tempoChange(140)
pkbdShell.c_function(0)
local keys = assert(io.open(root .. "/dev/snd/hostmidi/0-0/in", "wb"))
keys:write(string.char(0x90, 48, 100, 0x90, 52, 100, 0x90, 55, 100))
keys:flush()
wait(3)
pkbdShell.c_function(1)
keys:write(string.char(0x80, 48, 64, 0x80, 52, 64, 0x80, 55, 64))
keys:close()
print("[Test] the script returns")
