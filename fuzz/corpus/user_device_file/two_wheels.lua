UserInputDeviceConfig = {
    {
        GUID = {
            1370939399,
            4294967295,
        },
        Axis = {
            {
                ControlId = 128,
                DIAxis = 0,
                Filter = 1,
            },
            {
                ControlId = 130,
                DIAxis = 2,
                Filter = 3,
            },
        },
    },
    {
        GUID = {
            7,
        },
        Axis = {},
    },
}
