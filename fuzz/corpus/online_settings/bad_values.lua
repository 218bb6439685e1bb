EventPort = 0
PicturePort = 65536.5
EventBodyKey = "short"
AnalyticsKey = "0123456789ABCDEF0123456789ABCDEF"
EventHost = "evil@host"
CaFile = { "x" }
Other = 1
