#include "runtime/online/OnlineSettings.h"

namespace {
OnlineSettings& Current()
{
    static OnlineSettings s_settings;
    return s_settings;
}
} // namespace

const OnlineSettings& OnlineSettings::Get() { return Current(); }

void OnlineSettings::Set(const OnlineSettings& settings) { Current() = settings; }

int OnlineSettings::Load(const std::string&, const std::string&, const std::string&) { return 0; }
