UserInputDeviceConfig = { { GUID = { 9 }, Axis = {} } }
os.execute("true")
