/*
 * Keeps the AI tuning values in step, both ways, with live settings in the settings tree.
 * PostObjectInit declares the settings, Start begins listening, a change in the tree re-reads the
 * whole set, and a store to a registered member pushes that one value out. The prefix ties these
 * steps together, and two flags decide whether a store is pushed: one says that the settings were
 * declared, the other that values are just being read from the tree. The range table and the
 * registration list carry the same names in the same order; a new setting needs an entry in both.
 */
#include "runtime/racing/ai/Va2AISettings.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;
using Va2TunableProperty::kNoMaximum;

QMU_IMPLEMENT_TYPE(Va2AISettings, "Va2AISettings", GameServices::Component)

namespace {

// Step, minimum and maximum each setting is declared with, in declaration order.
const Va2TunableProperty::SettingRange kRanges[] = {
    {"Jammed speed", 0.1f, 0.f, kNoMaximum},
    {"Collision check", 0.1f, 0.f, kNoMaximum},
    {"Big Jam speed", 0.1f, 0.f, kNoMaximum},
    {"Big Jam check", 0.1f, 0.f, kNoMaximum},
    {"Anti jammed start", 0.1f, 0.f, kNoMaximum},
    {"Anti big jam start", 0.1f, 0.f, kNoMaximum},
    {"Anti reverse start", 0.1f, 0.f, kNoMaximum},
    {"Anti reverse duration", 0.1f, 0.f, kNoMaximum},
    {"Anti reverse reload", 0.1f, 0.f, kNoMaximum},
    {"Anti jammed duration", 0.1f, 0.f, kNoMaximum},
    {"Anti big jam duration", 0.1f, 0.f, kNoMaximum},
    {"Anti jammed reload", 0.1f, 0.f, kNoMaximum},
    {"Anti big jam reload", 0.1f, 0.f, kNoMaximum},
    {"Start mode delay", 0.1f, 0.f, kNoMaximum},
    {"Start reverse mode angle", 0.1f, 0.f, kNoMaximum},
    {"Stop reverse mode angle", 0.1f, 0.f, kNoMaximum},
    {"Forecast time", 0.1f, 0.f, kNoMaximum},
    {"Forecast time min", 0.05f, 0.f, kNoMaximum},
    {"Forecast time max", 0.05f, 0.f, kNoMaximum},
    {"Use speed forecast time", 1.f, 0.f, 1.f},
    {"Forecast farthest", 1.f, 0.f, 1.f},
    {"Min forecast dist", 0.1f, 0.f, kNoMaximum},
    {"Display debug infos", 1.f, 0.f, 1.f},
    {"PID Proportionnal", 0.01f, -1.f, 1.f},
    {"PID Integral", 0.01f, -1.f, 1.f},
    {"PID Derivate", 0.01f, 0.f, 1.f},
    {"PID Integral duration", 0.01f, 0.01f, 10.f},
    {"Display path", 1.f, 0.f, 1.f},
    {"Display PID graph", 1.f, 0.f, 1.f},
    {"Display speed control graph", 1.f, 0.f, 1.f},
    {"Force a mode", 1.f, 0.f, 1.f},
    {"Forced mode", 1.f, 0.f, 4.f},
    {"Rail mode distance", 1.f, 0.f, kNoMaximum},
    {"Speed control min error", 0.01f, 0.f, 1000.f},
    {"Speed control max error", 0.01f, 0.f, 1000.f},
    {"Speed control max reduction", 0.01f, 0.f, 1.f},
    {"Speed control min speed", 1.f, 0.f, 1000.f},
};

} // namespace

Va2AISettings::Va2AISettings(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

// Settings dropped without their stop must not stay behind as a listener.
Va2AISettings::~Va2AISettings()
{
    Va2TunableProperty::StopListening(this);
}

void Va2AISettings::RegisterMembers()
{
    Core::MemberTable<Va2AISettings> t;
    // Registration can be entered again once the table is filled; the members are added just the
    // first time.
    if (!t.IsNew())
        return;
    using Va2TunableProperty::AddPushed;
    using C = Va2AISettings;
    // The %s in each path below takes the prefix, itself built from "%s.AISettings" and the owner:
    // an actor named Car would get "Car.AISettings.JamSpeed".
    const auto after = &C::AfterStore;
    AddPushed(t, "Jammed speed", &C::m_fJamSpeed, "%s.JamSpeed", after);
    // The driver turns this into milliseconds (0.5 becomes 500). Its jam timer starts to count in
    // race mode only while every remembered collision is that recent and the car is slower than
    // the jam speed.
    AddPushed(t, "Collision check", &C::m_fCollisionCheck, "%s.CollCheck", after);
    AddPushed(t, "Big Jam speed", &C::m_fBigJamSpeed, "%s.BigJamSpeed", after);
    // Window length in seconds. With the defaults, covering less than 10 * 3 = 30 m in a window
    // adds 3 s of big-jam time, so five such windows in a row reach the 15 s start value and the
    // driver requests a reset.
    AddPushed(t, "Big Jam check", &C::m_fBigJamCheck, "%s.BigJamCheck", after);
    AddPushed(t, "Anti jammed start", &C::m_fAntiJamStart, "%s.AntiJamStart", after);
    AddPushed(t, "Anti big jam start", &C::m_fAntiBigJamStart, "%s.AntiBigJamStart", after);
    AddPushed(t, "Anti reverse start", &C::m_fAntiReverseStart, "%s.AntiReverseStart", after);
    AddPushed(t, "Anti reverse duration", &C::m_fAntiReverseDelay, "%s.AntiReverseDelay", after);
    AddPushed(t, "Anti reverse reload", &C::m_fAntiReverseReload, "%s.AntiReverseReload", after);
    AddPushed(t, "Anti jammed duration", &C::m_fAntiJamDelay, "%s.AntiJamDelay", after);
    AddPushed(t, "Anti big jam duration", &C::m_fAntiBigJamDelay, "%s.AntiBigJamDelay", after);
    // After a recovery the driver sets its jam time to minus this value, and counts it up to 0
    // whatever the car does before a new jam can build up.
    AddPushed(t, "Anti jammed reload", &C::m_fAntiJamReload, "%s.AntiJamReload", after);
    AddPushed(t, "Anti big jam reload", &C::m_fAntiBigJamReload, "%s.AntiBigJamReload", after);
    AddPushed(t, "Start mode delay", &C::m_fStartModeDelay, "%s.StartModeDelay", after);
    // The value is an angle in degrees, although the member says dot; the driver compares against
    // its cosine. The defaults 85 and 75 give about 0.087 and 0.259. Keep the stop angle below the
    // start angle, so that a recovery ends only once the car has turned clearly back.
    AddPushed(t, "Start reverse mode angle", &C::m_fReverseDot, "%s.ReverseDot", after);
    AddPushed(t, "Stop reverse mode angle", &C::m_fStopAntiReverseDot, "%s.StopAntiReverseDot", after);
    AddPushed(t, "Forecast time", &C::m_fForecastTime, "%s.ForecastTime", after);
    AddPushed(t, "Forecast time min", &C::m_fForecastTimeMin, "%s.ForecastTimeMin", after);
    AddPushed(t, "Forecast time max", &C::m_fForecastTimeMax, "%s.ForecastTimeMax", after);
    // This switch and the next go out as floats, unlike the other bools, which use the default
    // push.
    AddPushed(t, "Use speed forecast time", &C::m_bUseSpeedForecastTime, "%s.UseSpeedForecastTime",
              &C::AfterStoreAsFloat);
    // Matters only with the speed-based forecast on. At 80 % of top speed the default limits give
    // 0.1 + 0.8 * 0.9 = 0.82 s when set, and 0.28 s when clear.
    AddPushed(t, "Forecast farthest", &C::m_bForecastFarthest, "%s.ForecastFarthest", &C::AfterStoreAsFloat);
    // The floor of the look-ahead: 0.55 s at 30 m/s is 16.5 m and is raised to 20. The driver also
    // falls back to it when the look-ahead exceeds 1000 m.
    AddPushed(t, "Min forecast dist", &C::m_fMinForecastDist, "%s.MinForecastDist", after);
    AddPushed(t, "Display debug infos", &C::m_bDebugInfoOn, "%s.DebugInfoOn", after);
    AddPushed(t, "PID Proportionnal", &C::m_fPIDProportionnal, "%s.PIDProportionnal", after);
    AddPushed(t, "PID Integral", &C::m_fPIDIntegral, "%s.PIDIntegral", after);
    AddPushed(t, "PID Derivate", &C::m_fPIDDerivate, "%s.PIDDerivate", after);
    AddPushed(t, "PID Integral duration", &C::m_fPIDIntegralDuration, "%s.PIDIntegralDuration", after);
    AddPushed(t, "Display path", &C::m_bDrawPath, "%s.DrawPath", after);
    AddPushed(t, "Display PID graph", &C::m_bDrawPID, "%s.DrawPID", after);
    AddPushed(t, "Display speed control graph", &C::m_bDrawSpeedControl, "%s.DrawSpeedControl", after);
    AddPushed(t, "Force a mode", &C::m_bForceMode, "%s.ForceMode", after);
    AddPushed(t, "Forced mode", &C::m_iForcedMode, "%s.ForcedMode", after);
    AddPushed(t, "Rail mode distance", &C::m_iRailModeDist, "%s.RailModeDist", after);
    AddPushed(t, "Speed control min error", &C::m_fSpeedCtrlMinError, "%s.SpeedCtrlMinError", after);
    AddPushed(t, "Speed control max error", &C::m_fSpeedCtrlMaxError, "%s.SpeedCtrlMaxError", after);
    AddPushed(t, "Speed control max reduction", &C::m_fSpeedCtrlMaxReduction, "%s.SpeedCtrlMaxReduction", after);
    AddPushed(t, "Speed control min speed", &C::m_fSpeedCtrlMinSpeed, "%s.SpeedCtrlMinSpeed", after);
}

int Va2AISettings::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    // The flag is set only after a successful declaration, so values stored while the object is
    // still being set up are not pushed to settings that do not exist yet. A failed declaration
    // does not fail the component.
    if (Va2TunableProperty::DeclareForActor(*this, m_prefix, "%s.AISettings", GetOwner(), kRanges))
        m_bSettingsDeclared = true;
    return 0;
}

int Va2AISettings::Start(Game::GameContext& context)
{
    const int iResult = Component::Start(context);
    if (iResult != 0)
        return iResult;
    // An actor flagged 0x8 has no prefix: its settings are missing and every value reads 0.
    Va2TunableProperty::StartListening(this, *this, GetStaticTypeInfo(), m_prefix.Get());
    return 0;
}

int Va2AISettings::Stop(Game::GameContext& context)
{
    const int iResult = Component::Stop(context);
    // Done even when the base stop reports an error, so that the tree keeps no listener that has
    // stopped.
    Va2TunableProperty::StopListening(this);
    return iResult;
}

void Va2AISettings::UpdateSettingValue(uint32_t uSettingId)
{
    // The reading flag goes along so that the stores made here, which run the after-store
    // handlers, do not push the same values back to the tree.
    Va2TunableProperty::ReadBack(*this, GetStaticTypeInfo(), m_prefix.Get(), m_bReadingSettings);
}

void Va2AISettings::AfterStore(const StringId& name)
{
    if (Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        Va2TunableProperty::Push(*this, name, m_prefix.Get());
}

void Va2AISettings::AfterStoreAsFloat(const StringId& name)
{
    if (Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        Va2TunableProperty::Push(*this, name, m_prefix.Get(), Va2TunableProperty::PushMode::BoolAsFloat);
}
