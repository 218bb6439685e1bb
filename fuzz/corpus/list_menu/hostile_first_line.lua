os.execute("touch /tmp/qor_fuzz_ran")
ServiceParkMenu = { Loca = 281, Items = { { Loca = 215, Callback = "QorMotorHome.LaunchSpecial()" } } }
