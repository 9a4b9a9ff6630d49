ardour {
	["type"]    = "dsp",
	name        = "Ondravell Test Drums",
	category    = "Utility",
	license     = "GPL-3.0",
	author      = "Ondravell tests",
	description = [[Plays a drum recording, handed over through shared memory, once armed: the input of the DAW test's tracks.]]
}

-- Shared memory layout, in 32-bit slots: [0] 0, or the number of the take to
-- play (set by the session script), [1] samples played of that take, [2] length
-- of the recording, [3] spare, then the recording itself from slot 4 on.
local header = 4
local capacity = 48000 * 40
local take = 0
local position = 0

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	local shm = self:shmem ()
	shm:allocate (header + capacity)
	shm:clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()

	local armed = shm:atomic_get_int (0)

	if armed == 0 then
		for c = 1, #outs do
			ARDOUR.DSP.memset (outs[c], 0, n_samples)
		end
		return
	end

	if armed ~= take then
		take = armed
		position = 0
	end

	local length = shm:atomic_get_int (2)
	local n = math.max (0, math.min (n_samples, length - position))

	for c = 1, #outs do
		if n > 0 then
			ARDOUR.DSP.copy_vector (outs[c], shm:to_float (header + position), n)
		end
		if n < n_samples then
			ARDOUR.DSP.memset (outs[c]:offset (n), 0, n_samples - n)
		end
	end

	position = position + n_samples
	shm:atomic_set_int (1, position)
end
