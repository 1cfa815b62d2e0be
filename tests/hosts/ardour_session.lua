-- Run by ardour_test.sh in Ardour's headless Lua session tool. "build" makes a session with
-- QF.SEND and QF.8526 (VST3) on two tracks and QF.8526 (LV2) on a third, all playing the dummy
-- back end's sine; it measures the compressor (both formats) on its own and keyed by QF.SEND through a factory
-- preset, saves and recalls a VST3 preset and saves the session; "check" opens it again, prints
-- what it finds, and loads every factory preset in both formats.
local dir, phase = os.getenv("QF_SESSION_DIR"), os.getenv("QF_PHASE")
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Sine Wave") -- -18 dBFS peak, 0 dBu, on every input
AudioEngine:start(false)

-- The track's highest peak once the plug-ins have settled: after 0.8 s, peaks over 300 ms until
-- two in a row agree within half a decibel (a busy machine runs the engine late), 6 s at most.
local function level(route)
  ARDOUR.LuaAPI.usleep(800000)
  local last
  for _ = 1, 20 do
    route:peak_meter():reset_max()
    ARDOUR.LuaAPI.usleep(300000)
    local now = route:peak_meter():meter_level(0, ARDOUR.MeterType.MeterMaxPeak)
    if last ~= nil and math.abs(now - last) < 0.5 then return now end
    last = now
  end
  return last
end

local function compressor(session, track)
  local route = session:route_by_name(track or "Bus")
  assert(not route:isnil(), "no Bus track")
  local proc = route:nth_plugin(0)
  assert(not proc:isnil(), "no plug-in on the Bus track")
  return route, proc
end

if phase == "build" then
  local s = create_session(dir, "hosts", 48000)
  assert(s, "no session")
  for _, t in ipairs({ { "Kick", "QF.SEND", ARDOUR.PluginType.VST3 }, { "Bus", "QF.8526", ARDOUR.PluginType.VST3 },
                       { "Lv2Bus", "QF.8526", ARDOUR.PluginType.LV2 } }) do
    local track = s:new_audio_track(2, 2, nil, 1, t[1], ARDOUR.PresentationInfo.max_order,
                                    ARDOUR.TrackMode.Normal, true):front()
    local p = ARDOUR.LuaAPI.new_plugin(s, t[2], t[3], "")
    assert(not p:isnil(), t[2] .. " not found")
    assert(track:add_processor_by_index(p, 0, nil, true) == 0, "cannot add " .. t[2])
    for i = 0, 1 do track:input():audio(i):connect("system:capture_" .. (i + 1)) end
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  end
  -- A loud kick: the sine raised 18 dB to +18 dBu, 14 dB over the ducking preset's threshold.
  s:route_by_name("Kick"):trim_control():set_value(7.94, PBD.GroupControlDisposition.NoGroup)

  -- QF.8526 as LV2: its ports in plain units; strip B follows strip A while linked.
  local lv2route, lv2 = compressor(s, "Lv2Bus")
  print("level untouched", level(lv2route))
  ARDOUR.LuaAPI.set_processor_param(lv2, 0, -40) -- threshold, dBu
  ARDOUR.LuaAPI.set_processor_param(lv2, 1, 1)   -- ratio ∞:1
  print("level at -40 dBu", level(lv2route))
  ARDOUR.LuaAPI.set_processor_param(lv2, 0, 20)
  print("level at +20 dBu", level(lv2route))
  -- The factory preset keyed from the QF.SEND named KICK: the Kick track's, named after it.
  local lv2plug = lv2:to_insert():plugin(0)
  print("keyed preset recalled", lv2plug:load_preset(lv2plug:preset_by_label("Bass Ducked by Kick")))
  print("level keyed", level(lv2route))
  print("keyed lv2 latency", lv2route:signal_latency(), "block", s:get_block_size())
  local kick = s:route_by_name("Kick")
  for i = 0, 1 do kick:input():audio(i):disconnect_all() end
  print("level key silent", level(lv2route))
  local route, proc = compressor(s)
  local plug = proc:to_insert():plugin(0)
  -- QF.8526 as VST3: the same sine compressed (its controls normalised: 0 is -40 dBu, ratio 1 ∞:1).
  ARDOUR.LuaAPI.set_processor_param(proc, 0, 1)
  print("level vst3 at +20 dBu", level(route))
  ARDOUR.LuaAPI.set_processor_param(proc, 0, 0)
  ARDOUR.LuaAPI.set_processor_param(proc, 1, 1)
  print("level vst3 at -40 dBu", level(route))
  ARDOUR.LuaAPI.set_processor_param(proc, 1, 0.25)
  -- A host sets parameters through the processing thread: let a few cycles pass after each.
  ARDOUR.LuaAPI.set_processor_param(proc, 0, 0.25)
  ARDOUR.LuaAPI.usleep(300000)
  plug:save_preset("qf-host-test")
  ARDOUR.LuaAPI.set_processor_param(proc, 0, 0.75)
  ARDOUR.LuaAPI.usleep(300000)
  print("preset recalled", plug:load_preset(plug:preset_by_label("qf-host-test")))
  ARDOUR.LuaAPI.usleep(500000) -- the plug-in tells the host to re-read its values once the recall returned
  local ok
  print("threshold after recall", ARDOUR.LuaAPI.get_processor_param(proc, 0, ok))
  local _, lv2 = compressor(s, "Lv2Bus")
  ARDOUR.LuaAPI.set_processor_param(lv2, 0, -30) -- the LV2 port is in dBu
  ARDOUR.LuaAPI.usleep(300000)
  s:save_state("", false, false, false, false, false)
  close_session()
else
  local s = load_session(dir, "hosts")
  assert(s, "cannot open the session")
  local route, proc = compressor(s)
  local ok
  print("threshold after reload", ARDOUR.LuaAPI.get_processor_param(proc, 0, ok))
  print("plug-ins", route:nth_plugin(0):name(), s:route_by_name("Kick"):nth_plugin(0):name())
  print("latency", route:signal_latency())
  -- QF.8526's VST3 meters as Ardour lists them: output parameters after the controls.
  local plug = proc:to_insert():plugin(0)
  local outputs = {}
  for i = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_output(i) then outputs[#outputs + 1] = plug:parameter_label(i) end
  end
  print("vst3 outputs", #outputs, table.concat(outputs, ";"))
  -- Recalling a VST3 preset that chooses a key source returns, then the key's latency arrives.
  print("vst3 keyed preset recalled", plug:load_preset(plug:preset_by_label("Bass Ducked by Kick")))
  ARDOUR.LuaAPI.usleep(500000)
  print("keyed vst3 latency", route:signal_latency())
  -- A factory preset just recalled is what the plug-in holds: nothing has changed since (Ardour
  -- saves its mark for that with each plug-in).
  print("vst3 limiter recalled", plug:load_preset(plug:preset_by_label("Peak Limiter")))
  ARDOUR.LuaAPI.usleep(500000)
  s:save_state("recalled", false, false, false, false, false)
  local _, lv2 = compressor(s, "Lv2Bus")
  print("lv2 threshold after reload", ARDOUR.LuaAPI.get_processor_param(lv2, 0, ok))
  -- Every factory preset by its label (QF_PRESETS, separated by ";"): threshold, ratio, link, key.
  for label in string.gmatch(os.getenv("QF_PRESETS"), "[^;]+") do
    for _, f in ipairs({ { "vst3", proc }, { "lv2", lv2 } }) do
      local p = f[2]:to_insert():plugin(0)
      local record = p:preset_by_label(label)
      local loaded = record ~= nil and p:load_preset(record)
      ARDOUR.LuaAPI.usleep(200000)
      local values = {}
      for _, i in ipairs({ 0, 1, 24, 25 }) do
        values[#values + 1] = string.format("%.6f", ARDOUR.LuaAPI.get_processor_param(f[2], i, ok))
      end
      print(string.format("factory\t%s\t%s\t%s\t%s", f[1], label, tostring(loaded), table.concat(values, "\t")))
    end
  end
  close_session()
end
print("done")
