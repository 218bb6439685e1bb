UserInputDeviceConfig = { [3] = { GUID = { -1, 0.5, "7" }, Axis = { { ControlId = 999 }, 5 } }, "x" }
