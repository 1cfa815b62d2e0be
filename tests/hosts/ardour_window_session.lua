-- Run by ardour_window_test.sh in Ardour's headless Lua session tool: a session (in
-- QF_SESSION_DIR) with QF.SEND as VST3 on the track "Vst3Send" and as LV2 on "Lv2Send", and
-- QF.8526 as LV2 on "Lv2Comp" and as VST3 on "Vst3Comp".
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Sine Wave") -- as the GUI run's engine, or Ardour asks about the change
AudioEngine:start(false)
local s = create_session(os.getenv("QF_SESSION_DIR"), "windows", 48000)
assert(s, "no session")
for _, t in ipairs({ { "Vst3Send", "QF.SEND", ARDOUR.PluginType.VST3 },
                     { "Lv2Send", "https://quarterfold.example/plugins/qfsend", ARDOUR.PluginType.LV2 },
                     { "Lv2Comp", "https://quarterfold.example/plugins/qf8526", ARDOUR.PluginType.LV2 },
                     { "Vst3Comp", "QF.8526", ARDOUR.PluginType.VST3 } }) do
  local track = s:new_audio_track(2, 2, nil, 1, t[1], ARDOUR.PresentationInfo.max_order,
                                  ARDOUR.TrackMode.Normal, true):front()
  local p = ARDOUR.LuaAPI.new_plugin(s, t[2], t[3], "")
  assert(not p:isnil(), t[1] .. ": " .. t[2] .. " not found")
  assert(track:add_processor_by_index(p, 0, nil, true) == 0, "cannot add " .. t[2] .. " to " .. t[1])
  if t[1] == "Vst3Comp" then -- the dummy back end's sine plays through QF.8526's VST3, moving its meters
    for i = 0, 1 do track:input():audio(i):connect("system:capture_" .. (i + 1)) end
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  end
end
s:save_state("", false, false, false, false, false)
close_session()
print("done")
