ServiceParkMenu = { Loca = 281, Items = {
  { Loca = 215, Callback = "os.execute(\"touch /tmp/qor_fuzz_ran\")" },
  { Loca = 282, Callback = "QorMotorHome.OpenTeamMenu(1, \"x\", true)" },
  { Loca = 283, Callback = "QorMotorHome.ReturnMain(); io.open(\"/tmp/qor_fuzz_ran\", \"w\")" },
} }
