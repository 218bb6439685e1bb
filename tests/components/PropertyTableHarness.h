#pragma once
// Walks a component type's property table against a compact expected table, one row per
// property (category markers and callbacks included), and checks:
//   - names in order and their count, exactly (trailing blanks count);
//   - value kinds;
//   - the values of a new component (made by the type's creator on a fresh actor);
//   - clamps: a value below, above and NaN written from text reads back as the range end
//     (NaN as the low end; an open upper end is not probed; ints have no NaN);
//   - setting pushes: a row with a key format pushes into the racing setting tree only once
//     the component has declared its settings and only while the component-skip flag
//     (GC_FLAG_EDIT_MODE) is set.
//
// Usage, one loop per table:
//
//   using K = Brenmor::Core::MemberValueKind;
//   const PropertyRow kRows[] = {
//       {"Braking time from top speed", K::Float, "0", kNoClamp, kNoClamp, "%s.BrakingTime"},
//       {"Wheel Mass", K::Float, "20", 0, 1000},
//       {"Grip point 1", K::Vector2, "0 0", 0, 1, nullptr, 0, 2.5}, // y has its own range
//       {"Tarmac tyre friction", K::Category},
//       {"", K::Category},                                           // category end
//   };
//   PropertyTableOptions<Va2VehicleCarac> options;
//   options.sSettingPrefix = "TableActor.Va2VehicleCarac";        // what %s becomes
//   CheckPropertyTable<Va2VehicleCarac>(kRows, options);
//
// Setting key formats: "%s" is the prefix. A vector-of-float row pushes element i to the
// format with i as a second argument ("%s.SpeedRef.%d"); a Vector2/Vector3 row pushes its
// coordinates to the key followed by ".x", ".y", ".z". Bools and ints are read back as ints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/GameContext.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

namespace QorTest {

using Brenmor::StringId;

inline constexpr double kNoClamp = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kOpen = std::numeric_limits<double>::infinity(); // "at least zero": {0, kOpen}

struct PropertyRow {
    const char* pName;
    Brenmor::Core::MemberValueKind kind;
    const char* pDefault = nullptr; // text form of a new component's value; null: not checked
    double dLow = kNoClamp;         // clamp of every coordinate (or of x when dLowY is given)
    double dHigh = kNoClamp;
    const char* pSettingKey = nullptr;
    double dLowY = kNoClamp; // own range of the y coordinate
    double dHighY = kNoClamp;
};

// Descriptor flags of one row (and, for a row with a minimum, its minimum as text).
struct RowFlags {
    const char* pName;
    uint32_t uFlags;
    const char* pMinimum = nullptr;
};

template <typename T>
struct PropertyTableOptions {
    // Every field has its default here, so a test names only the options it sets.
    const char* pActorName = "TableActor";
    // What "%s" of the setting keys becomes.
    std::string sSettingPrefix{};
    // Runs on the new actor before the component is made (parents, siblings).
    std::function<void(Brenmor::GameServices::Actor&)> setUp{};
    // Makes the component declare its settings; by default its PostObjectInit.
    std::function<void(T&)> declareSettings{};
    // The Access column, one letter per row: 'f' field, 'a' accessor, 'c' callback, '-' a
    // category marker. When given, the value rows' flags are checked too: those listed in
    // flags, every other value row 0.
    const char* pForms = nullptr;
    std::vector<RowFlags> flags{};
};

namespace Detail {

using Brenmor::Core::MemberValueKind;

inline int CoordinateCount(MemberValueKind kind)
{
    switch (kind) {
    case MemberValueKind::Vector2: return 2;
    case MemberValueKind::Vector3: return 3;
    case MemberValueKind::Color: return 4;
    case MemberValueKind::Float:
    case MemberValueKind::Int: return 1;
    default: return 0;
    }
}

// The text a value reads back as, so "1.0" and "1" compare equal.
inline std::string Normalize(MemberValueKind kind, const std::string& text)
{
    std::string out;
    switch (kind) {
    case MemberValueKind::Float: { float v{}; return Brenmor::Core::ValueFromText(text, v) ? (Brenmor::Core::ValueToText(v, out), out) : text; }
    case MemberValueKind::Int: { int v{}; return Brenmor::Core::ValueFromText(text, v) ? (Brenmor::Core::ValueToText(v, out), out) : text; }
    case MemberValueKind::UnsignedLong: { unsigned long v{}; return Brenmor::Core::ValueFromText(text, v) ? (Brenmor::Core::ValueToText(v, out), out) : text; }
    case MemberValueKind::Bool: { bool v{}; return Brenmor::Core::ValueFromText(text, v) ? (Brenmor::Core::ValueToText(v, out), out) : text; }
    case MemberValueKind::Vector2: { Brenmor::Math::Vector2 v; return Brenmor::Core::ValueFromText(text, v) ? (Brenmor::Core::ValueToText(v, out), out) : text; }
    case MemberValueKind::Vector3: { Brenmor::Math::Vector3 v; return Brenmor::Core::ValueFromText(text, v) ? (Brenmor::Core::ValueToText(v, out), out) : text; }
    case MemberValueKind::Color: { Brenmor::Math::Color v; return Brenmor::Core::ValueFromText(text, v) ? (Brenmor::Core::ValueToText(v, out), out) : text; }
    case MemberValueKind::FloatVector: { std::vector<float> v; return Brenmor::Core::ValueFromText(text, v) ? (Brenmor::Core::ValueToText(v, out), out) : text; }
    default: return text;
    }
}

inline std::vector<double> ParseNumbers(const std::string& text)
{
    std::vector<double> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        out.push_back(word == "true" ? 1.0 : word == "false" ? 0.0 : std::strtod(word.c_str(), nullptr));
    return out;
}

inline std::string Join(const std::vector<double>& values, bool bInt)
{
    std::string out;
    char buffer[64];
    for (double d : values) {
        if (bInt)
            std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(d));
        else
            std::snprintf(buffer, sizeof(buffer), "%.9g", d);
        out += out.empty() ? "" : " ";
        out += buffer;
    }
    return out;
}

inline void Range(const PropertyRow& row, int iCoordinate, double& dLow, double& dHigh)
{
    const bool bOwnY = iCoordinate == 1 && !std::isnan(row.dLowY);
    dLow = bOwnY ? row.dLowY : row.dLow;
    dHigh = bOwnY ? row.dHighY : row.dHigh;
}

// The setting paths a row pushes to, with the value's coordinate (or element) each reads.
inline std::vector<std::string> SettingPaths(const PropertyRow& row, const std::string& sPrefix, size_t uCount)
{
    char buffer[512];
    std::vector<std::string> paths;
    if (row.kind == MemberValueKind::FloatVector) {
        for (size_t i = 0; i < uCount; ++i) {
            std::snprintf(buffer, sizeof(buffer), row.pSettingKey, sPrefix.c_str(), static_cast<int>(i));
            paths.push_back(buffer);
        }
        return paths;
    }
    std::snprintf(buffer, sizeof(buffer), row.pSettingKey, sPrefix.c_str());
    const int iCoordinates = CoordinateCount(row.kind);
    if (iCoordinates <= 1)
        return {buffer};
    for (int i = 0; i < iCoordinates; ++i)
        paths.push_back(std::string(buffer) + "." + "xyzw"[i]);
    return paths;
}

// A legal value for the push test, different for each step.
inline std::string PushSample(const PropertyRow& row, int iStep)
{
    const bool bInt = row.kind == MemberValueKind::Int;
    if (row.kind == MemberValueKind::Bool)
        return iStep % 2 ? "true" : "false";
    const int iCount = row.kind == MemberValueKind::FloatVector ? 3 : std::max(1, CoordinateCount(row.kind));
    std::vector<double> values;
    for (int i = 0; i < iCount; ++i) {
        double dLow, dHigh, d = 1.25 * iStep + 0.5 * i;
        Range(row, i, dLow, dHigh);
        if (!std::isnan(dLow))
            d = std::isinf(dHigh) ? dLow + d : dLow + (dHigh - dLow) * (0.2 * iStep + 0.05 * i);
        values.push_back(bInt ? std::floor(d) : d);
    }
    return Join(values, bInt);
}

} // namespace Detail

// Checks the type's own property table (or, for a type without one, the nearest ancestor's)
// against the rows. Creator: how the factory makes the type.
template <typename T, typename Creator = Brenmor::GameServices::ComponentCreator<T>>
void CheckPropertyTable(std::span<const PropertyRow> rows, const PropertyTableOptions<T>& options = {})
{
    using namespace Brenmor;
    using Core::MemberValueKind;
    using Detail::Normalize;

    T::RegisterMembers();
    const Core::TYPE_INFO* pType = Core::TypeInfoTraits<T>::GetTypeInfo();
    while (pType && !pType->GetMemberMap())
        pType = pType->GetParent();
    ASSERT_NE(pType, nullptr) << "no property table";
    const Core::MemberMap& map = *pType->GetMemberMap();

    // Names, order, count, kinds.
    EXPECT_EQ(map.GetCount(), rows.size()) << "row count of " << pType->GetTypeName().c_str();
    for (size_t i = 0; i < std::min(map.GetCount(), rows.size()); ++i) {
        EXPECT_EQ(std::string(map.Get(i)->GetName().c_str()), rows[i].pName) << "row " << i + 1;
        EXPECT_EQ(Core::GetValueKindName(map.Get(i)->GetValueKind()), Core::GetValueKindName(rows[i].kind))
            << "kind of \"" << rows[i].pName << "\"";
    }

    // Category markers: a begin marker carries the group's name and 0x02, an end marker the
    // empty name and 0x22.
    for (size_t i = 0; i < std::min(map.GetCount(), rows.size()); ++i) {
        if (rows[i].kind == MemberValueKind::Category) {
            EXPECT_EQ(map.Get(i)->GetFlags(), rows[i].pName[0] ? 0x02u : 0x22u) << "flags of marker row " << i + 1;
        }
    }

    // Access forms and value-row flags.
    if (options.pForms) {
        const std::string forms(options.pForms);
        EXPECT_EQ(forms.size(), rows.size()) << "one form letter per row";
        for (size_t i = 0; i < std::min({map.GetCount(), rows.size(), forms.size()}); ++i) {
            const Core::MemberTraitsInterface& member = *map.Get(i);
            const Core::MemberAccess access = member.GetAccess();
            const char cForm = access == Core::MemberAccess::Field      ? 'f'
                               : access == Core::MemberAccess::Accessor ? 'a'
                               : access == Core::MemberAccess::Callback ? 'c'
                                                                        : '-';
            EXPECT_EQ(cForm, forms[i]) << "access of \"" << rows[i].pName << "\"";
            if (!member.IsValue())
                continue;
            uint32_t uExpected = 0;
            const char* pMinimum = nullptr;
            for (const RowFlags& flag : options.flags) {
                if (std::string(flag.pName) == rows[i].pName) {
                    uExpected = flag.uFlags;
                    pMinimum = flag.pMinimum;
                }
            }
            EXPECT_EQ(member.GetFlags(), uExpected) << "flags of \"" << rows[i].pName << "\"";
            std::string minimum;
            const bool bHasMinimum = member.GetMinimumAsText(minimum);
            EXPECT_EQ(bHasMinimum, pMinimum != nullptr) << "minimum of \"" << rows[i].pName << "\"";
            if (bHasMinimum && pMinimum) {
                EXPECT_EQ(minimum, Normalize(rows[i].kind, pMinimum)) << "minimum of \"" << rows[i].pName << "\"";
            }
        }
    }

    // A new component on a fresh actor, the component-skip flag clear; all put back on leaving.
    struct Scene {
        std::unique_ptr<Game::GameContext> pOwnContext;
        bool bWasEditMode = false;
        bool bOwnSettings = false;
        GameServices::Actor* pActor = nullptr;
        ~Scene()
        {
            Game::GameContext::s_pInstance->SetFlag(Game::GC_FLAG_EDIT_MODE, bWasEditMode);
            if (pActor)
                GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
            if (bOwnSettings)
                Va2SettingMgr::Destroy();
        }
    } scene;
    if (!Game::GameContext::s_pInstance)
        scene.pOwnContext = std::make_unique<Game::GameContext>();
    Game::GameContext& context = *Game::GameContext::s_pInstance;
    scene.bWasEditMode = context.IsComponentSkip();
    context.SetFlag(Game::GC_FLAG_EDIT_MODE, false);
    scene.bOwnSettings = Va2SettingMgr::GetInstance() == nullptr;
    if (scene.bOwnSettings)
        Va2SettingMgr::Create();
    Va2SettingMgr& settings = *Va2SettingMgr::GetInstance();

    scene.pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(options.pActorName));
    if (options.setUp)
        options.setUp(*scene.pActor);
    GameServices::CreationDesc desc;
    Creator creator;
    auto* pComponent = static_cast<T*>(creator.Create(*scene.pActor, desc));
    ASSERT_NE(pComponent, nullptr);
    scene.pActor->AddComponent(pComponent);
    T& component = *pComponent;

    for (const PropertyRow& row : rows) {
        SCOPED_TRACE(std::string("property \"") + row.pName + "\"");
        const Core::MemberTraitsInterface* pMember = map.Find(StringId(row.pName));
        if (!row.pDefault && std::isnan(row.dLow) && !row.pSettingKey)
            continue;
        ASSERT_NE(pMember, nullptr);
        std::string text;
        if (row.pDefault) {
            EXPECT_TRUE(pMember->ReadAsText(component, text));
            EXPECT_EQ(text, Normalize(row.kind, row.pDefault)) << "default";
        }
        if (std::isnan(row.dLow))
            continue;
        // Clamps: below, above and NaN on every coordinate at once.
        const bool bInt = row.kind == MemberValueKind::Int;
        const int iCoordinates = Detail::CoordinateCount(row.kind);
        std::vector<double> below, above, lows, highs, nans;
        bool bOpenAbove = false;
        for (int i = 0; i < iCoordinates; ++i) {
            double dLow, dHigh;
            Detail::Range(row, i, dLow, dHigh);
            bOpenAbove |= std::isinf(dHigh);
            below.push_back(dLow - 1000.0);
            above.push_back(dHigh + 1000.0);
            lows.push_back(dLow);
            highs.push_back(dHigh);
            nans.push_back(std::numeric_limits<double>::quiet_NaN());
        }
        const std::pair<std::vector<double>*, std::vector<double>*> probes[] = {
            {&below, &lows}, {&above, bOpenAbove ? nullptr : &highs}, {&nans, bInt ? nullptr : &lows}};
        for (auto [pWritten, pExpected] : probes) {
            if (!pExpected)
                continue;
            const std::string written = Detail::Join(*pWritten, bInt);
            EXPECT_EQ(pMember->WriteFromText(component, written), 0) << written;
            pMember->ReadAsText(component, text);
            EXPECT_EQ(text, Normalize(row.kind, Detail::Join(*pExpected, bInt))) << "after writing " << written;
        }
    }

    // Setting pushes: never before the settings are declared, never with the flag clear.
    bool bDeclared = false;
    for (const PropertyRow& row : rows) {
        if (!row.pSettingKey)
            continue;
        SCOPED_TRACE(std::string("setting push of \"") + row.pName + "\"");
        const Core::MemberTraitsInterface* pMember = map.Find(StringId(row.pName));
        ASSERT_NE(pMember, nullptr);
        const bool bIntSetting = row.kind == MemberValueKind::Int || row.kind == MemberValueKind::Bool;
        const std::vector<std::string> paths = Detail::SettingPaths(row, options.sSettingPrefix, 3);
        auto resetSettings = [&]() {
            for (const std::string& path : paths) {
                if (!settings.FindSetting(Va2SettingMgr::ComputeId(path)))
                    settings.AddSetting(path, bIntSetting ? 1 : 0, 0.f, 1.f, -1e9f, 1e9f);
                settings.SetText(Va2SettingMgr::ComputeId(path), "unset");
            }
        };
        auto expectUnset = [&](const char* pWhen) {
            for (const std::string& path : paths)
                EXPECT_EQ(settings.GetText(Va2SettingMgr::ComputeId(path)), "unset") << path << " " << pWhen;
        };
        if (!bDeclared) {
            resetSettings();
            context.SetFlag(Game::GC_FLAG_EDIT_MODE, true);
            EXPECT_EQ(pMember->WriteFromText(component, Detail::PushSample(row, 1)), 0);
            expectUnset("pushed before the settings were declared");
            if (options.declareSettings)
                options.declareSettings(component);
            else
                EXPECT_EQ(component.PostObjectInit(desc), 0) << "declaring the settings";
            bDeclared = true;
        }
        resetSettings();
        context.SetFlag(Game::GC_FLAG_EDIT_MODE, false);
        EXPECT_EQ(pMember->WriteFromText(component, Detail::PushSample(row, 2)), 0);
        expectUnset("pushed with the component-skip flag clear");
        context.SetFlag(Game::GC_FLAG_EDIT_MODE, true);
        EXPECT_EQ(pMember->WriteFromText(component, Detail::PushSample(row, 3)), 0);
        std::string stored;
        pMember->ReadAsText(component, stored);
        const std::vector<double> values = Detail::ParseNumbers(stored);
        ASSERT_EQ(values.size(), paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            const uint32_t uId = Va2SettingMgr::ComputeId(paths[i]);
            const double dPushed = bIntSetting ? settings.GetInt(uId) : settings.GetFloat(uId);
            EXPECT_NE(settings.GetText(uId), "unset") << paths[i] << " not pushed";
            EXPECT_NEAR(dPushed, values[i], 1e-5 + 1e-5 * std::fabs(values[i])) << paths[i];
        }
    }
}

template <typename T, typename Creator = Brenmor::GameServices::ComponentCreator<T>, size_t N>
void CheckPropertyTable(const PropertyRow (&rows)[N], const PropertyTableOptions<T>& options = {})
{
    CheckPropertyTable<T, Creator>(std::span<const PropertyRow>(rows, N), options);
}

} // namespace QorTest
