--[[
    One step of the DAW test, run by ardour7-lua (headless Ardour, "None (Dummy)" backend):

        ardour7-lua session.lua create FORMAT DIR NAME DRUMS.f32 LENGTH CHANGES
        ardour7-lua session.lua reopen FORMAT DIR NAME DRUMS.f32 LENGTH [PHASE]
        ardour7-lua session.lua presets FORMAT DIR NAME DRUMS.f32 LENGTH LABELS [LOAD]

    "create" makes a session with a stereo and a mono track, each holding the test
    drum player and then the plug-in; it reports the plug-in's instances and
    parameters, bounces both tracks, changes five parameters the way a user does
    (through the host's controls), reports and bounces again, then saves.
    "reopen" loads that session in this new process, reports and bounces once more.
    "presets" reports, for each label of LABELS ("|" between them), the preset of
    that name that Ardour lists for the plug-in: its URI, or nothing.

    FORMAT is VST3, VST or LV2. DRUMS.f32 holds the recording as raw 32-bit floats.
    CHANGES lists ID:INDEX:NORMALISED:PLAIN for each parameter to change.
    Every finding is printed as a line that starts with "@", fields separated by tabs.
]]

io.stdout:setvbuf ("no")

local mode, format, dir, name, drumsFile, lengthText, changesText = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6], arg[7]
-- "reopen" reports under the phase its last argument names, "reopened" without one;
-- "presets" loads the preset its last argument names, if any.
local reopenedPhase = mode == "reopen" and arg[7] or "reopened"
local loadLabel = mode == "presets" and arg[8] or nil
local bounceLength = tonumber (lengthText)
local lv2Uri = "https://halvenbrook.example/plugins/ondravell"
local playerName = "Ondravell Test Drums"
local header = 4

local function report (...)
	local fields = {}
	for i, v in ipairs ({ ... }) do
		fields[i] = tostring (v)
	end
	print ("@" .. table.concat (fields, "\t"))
end

local function fail (message)
	report ("error", message)
	os.exit (3)
end

local function pluginIdentity ()
	if format == "VST3" then return "Ondravell", ARDOUR.PluginType.VST3 end
	if format == "VST"  then return "Ondravell", ARDOUR.PluginType.LXVST end
	if format == "LV2"  then return lv2Uri, ARDOUR.PluginType.LV2 end
	fail ("unknown format " .. tostring (format))
end

-- The recording, as a Lua table of floats.
local function readDrums ()
	local file = io.open (drumsFile, "rb") or fail ("cannot read " .. drumsFile)
	local bytes = file:read ("a")
	file:close ()
	local samples = {}
	local count = #bytes // 4
	local pos = 1
	local chunk = 1024

	for first = 1, count, chunk do
		local n = math.min (chunk, count - first + 1)
		local values = { string.unpack ("<" .. string.rep ("f", n), bytes, pos) }
		pos = values[n + 1]
		for i = 1, n do
			samples[first + i - 1] = values[i]
		end
	end

	return samples
end

local drums = readDrums ()

-- The plug-in of the track with the given name.
local function findProcessor (track, pluginName)
	local i = 0
	while true do
		local proc = track:nth_plugin (i)
		if proc:isnil () then
			return nil
		end
		if proc:name () == pluginName then
			return proc
		end
		i = i + 1
	end
end

local takes = 0

local function loadDrumsInto (player)
	local shm = player:to_insert ():plugin (0):to_luaproc ():shmem ()
	shm:atomic_set_int (0, 0)
	shm:atomic_set_int (2, #drums)
	local chunk = 8192
	for first = 1, #drums, chunk do
		local n = math.min (chunk, #drums - first + 1)
		local values = table.move (drums, first, first + n - 1, 1, {})
		shm:to_float (header + first - 1):set_table (values, n)
	end
	return shm
end

-- Instances, channels and parameters of the plug-in on one track.
local function reportPlugin (trackName, phase, proc)
	local insert = proc:to_insert ()
	local plugin = insert:plugin (0)
	report ("instances", trackName, phase, insert:get_count (),
	        insert:natural_input_streams ():n_audio (), insert:natural_output_streams ():n_audio (),
	        insert:input_streams ():n_audio (), insert:output_streams ():n_audio ())

	-- Values as the host holds them: normalised for the VST formats, in the
	-- parameters' own units for LV2's control ports. For LV2 the host's
	-- description of each port comes too: range, default, scale and unit.
	local n = 0
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
			local value = ARDOUR.LuaAPI.get_processor_param (proc, n, true)
			report ("parameter", trackName, phase, n, plugin:parameter_label (i), value)
			if format == "LV2" then
				local _, described = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
				local desc = described[2]
				-- Ardour shows a port's unit through the print format it takes from it.
				report ("descriptor", trackName, phase, n, desc.lower, desc.upper, desc.normal,
				        desc.logarithmic and 1 or 0, desc.print_fmt or "")
			end
			n = n + 1
		end
	end
end

-- Bounces the track through the player and the plug-in; the player plays the
-- recording once from the start of the bounce.
local function bounce (track, trackName, phase)
	local player = findProcessor (track, playerName) or fail ("no drum player on " .. trackName)
	local shm = loadDrumsInto (player)

	for attempt = 1, 3 do
		-- Arming right before the bounce: a process cycle of the engine that slips in
		-- would play part of the recording outside it, which the count below reveals.
		takes = takes + 1
		shm:atomic_set_int (0, takes)
		local region = track:bounce_range (0, bounceLength, ARDOUR.InterThreadInfo (), track:main_outs (), false, trackName .. "-" .. phase)
		shm:atomic_set_int (0, 0)
		local played = shm:atomic_get_int (1)

		if region:isnil () then
			fail ("bounce of " .. trackName .. " failed")
		end

		if played == bounceLength then
			local files = {}
			local audio = region:to_audioregion ()
			for c = 0, audio:n_channels () - 1 do
				files[#files + 1] = region:source (c):to_filesource ():path ()
			end
			report ("bounce", trackName, phase, table.concat (files, "|"))
			return
		end

		report ("note", trackName, phase, "the engine ran the player during the bounce (" .. played .. " samples played), bouncing again")
	end

	fail ("the drum player could not be bounced alone on " .. trackName)
end

local function setChanges (proc)
	for item in string.gmatch (changesText or "", "[^,]+") do
		local id, index, normalised, plain = string.match (item, "^([%w_]+):(%d+):([^:]+):([^:]+)$")
		if not id then fail ("bad change " .. item) end

		-- The host writes what its controls hold: plain values to LV2's control
		-- ports, normalised ones to the VST formats' parameters.
		local value = tonumber (format == "LV2" and plain or normalised)
		if not ARDOUR.LuaAPI.set_processor_param (proc, tonumber (index), value) then
			fail ("cannot set parameter " .. index)
		end
	end
end

-- A track with the drum player and then the plug-in, as Ardour's track dialog makes
-- it by default: the track keeps its channel count.
local function addTrackWithPlugin (trackName, channels)
	local pluginName, pluginType = pluginIdentity ()
	local track = Session:new_audio_track (channels, channels, nil, 1, trackName,
	                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	track:set_strict_io (true)
	local player = ARDOUR.LuaAPI.new_luaproc (Session, playerName)
	if player:isnil () then fail ("the drum player script was not found") end
	track:add_processor_by_index (player, 0, nil, true)

	local proc = ARDOUR.LuaAPI.new_plugin (Session, pluginName, pluginType, "")
	if proc:isnil () then fail ("Ardour cannot load the " .. format .. " plug-in") end
	if track:add_processor_by_index (proc, 1, nil, true) ~= 0 then fail ("cannot add the plug-in to " .. trackName) end
	return track, proc
end

local function waitForCycles ()
	-- Host changes reach the plug-in in its next process cycles.
	ARDOUR.LuaAPI.usleep (300000)
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if mode == "create" then
	if not create_session (dir, name, 44100) then fail ("cannot create session " .. dir) end

	for _, layout in ipairs ({ { "stereo", 2 }, { "mono", 1 } }) do
		local trackName, channels = layout[1], layout[2]
		local track = addTrackWithPlugin (trackName, channels)
		report ("track", trackName, track:n_inputs ():n_audio (), track:n_outputs ():n_audio ())
	end

	-- Reports and bounces each track at one stage, then lets the engine run a few cycles.
	local function reportAndBounceEach (stage, afterwards)
		waitForCycles ()

		for _, trackName in ipairs ({ "stereo", "mono" }) do
			local track = Session:route_by_name (trackName):to_track ()
			local proc = findProcessor (track, "Ondravell")
			reportPlugin (trackName, stage, proc)
			bounce (track, trackName, stage)
			if afterwards then afterwards (proc) end
		end
	end

	reportAndBounceEach ("fresh", setChanges)
	reportAndBounceEach ("changed", nil)

	Session:save_state ("", false, false, false, false, false)
	report ("done", mode)
	close_session ()

elseif mode == "reopen" then
	if not load_session (dir, name) then fail ("cannot load session " .. dir) end
	waitForCycles ()

	for _, trackName in ipairs ({ "stereo", "mono" }) do
		local route = Session:route_by_name (trackName)
		if route:isnil () then fail ("no track " .. trackName .. " after reopening") end
		local track = route:to_track ()
		local proc = findProcessor (track, "Ondravell")
		if not proc then fail ("no plug-in on " .. trackName .. " after reopening") end
		reportPlugin (trackName, reopenedPhase, proc)
		bounce (track, trackName, reopenedPhase)
	end

	report ("done", mode)
	close_session ()
elseif mode == "presets" then
	if not create_session (dir, name, 44100) then fail ("cannot create session " .. dir) end

	local track, proc = addTrackWithPlugin ("stereo", 2)
	local plugin = proc:to_insert ():plugin (0)

	for label in string.gmatch (changesText or "", "[^|]+") do
		local preset = plugin:preset_by_label (label)
		report ("preset", label, (preset ~= nil and preset.valid) and preset.uri or "")
	end

	-- One preset loaded as a user picks it from the menu, then the track bounced.
	if loadLabel ~= nil then
		local preset = plugin:preset_by_label (loadLabel)
		if preset == nil or not preset.valid then fail ("no preset " .. loadLabel) end
		if not plugin:load_preset (preset) then fail ("cannot load the preset " .. loadLabel) end
		waitForCycles ()
		reportPlugin ("stereo", "preset", proc)
		bounce (track, "stereo", "preset")
	end

	report ("done", mode)
	close_session ()
else
	fail ("unknown mode " .. tostring (mode))
end
