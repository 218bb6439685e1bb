/*
 * Checks and converts the Lua tables of the wear files into parts, bodywork pairs, modifiers and
 * tyre factors, and keeps the used life of a part. The Build methods share the helpers below:
 * ReadList for lists without holes, ReadEnum for optional enumerated keys and Refuse for the log
 * line. They stop with false at the first bad key, when earlier fields are already overwritten, so
 * a refused object must be dropped. Once built, a part changes through AddWear in damage points or
 * SetLifeRatio in shares of its life.
 */
#include "game/vehicle/wear/QorWearAndTearData.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

using namespace Brenmor;
using Brenmor::Core::LuaObject;

namespace {

// Must stay the number of QorRepairType::Suspension, which the manager passes to AddWear.
// Otherwise the wheel test there would be skipped and a hit on one corner would wear the
// suspension of the whole car.
constexpr int kRepairTypeSuspension = 5;
constexpr int kLastModifierType = 11; // WHEEL_ALL

// Lua arithmetic can yield infinity or NaN, and both still count as numbers, so the type test
// alone is not enough.
bool IsFiniteNumber(const LuaObject& o) { return o.IsNumber() && std::isfinite(o.GetNumber()); }

void Refuse(const char* pWhat, const StringId& name, const char* pWhy)
{
    QMU_LOG(Core::LOG_ERROR, 0, "%s %s refused: %s", pWhat, name.c_str(), pWhy);
}

// The entries 1..n of a list, in order. False when the table has a hole (a nil entry), a key
// that is not a list position, or more than uMax entries: such a list is not read at all.
bool ReadList(const LuaObject& list, size_t uMax, std::vector<LuaObject>& out)
{
    out.clear();
    // The first walk serves only to count, so the size limit is checked before the vector grows.
    const Core::LuaTableIterator it(list);
    if (it.GetCount() > uMax)
        return false;
    out.resize(it.GetCount());
    for (Core::LuaTableIterator walk(list); walk; walk.Next()) {
        const LuaObject& key = walk.GetKey();
        if (!key.IsInteger())
            return false;
        // Example: the keys 1 and 3 make a count of 2, and key 3 lies past it, so the list is
        // refused.
        const int iKey = key.GetInteger();
        if (iKey < 1 || static_cast<size_t>(iKey) > out.size())
            return false; // with n keys, a key past n means a hole below it
        // Lua gives table keys in no fixed order, so the key decides the place. As n different
        // keys within 1..n fill each place once, no nil entry is left.
        out[static_cast<size_t>(iKey - 1)] = walk.GetValue();
    }
    return true;
}

// An enumerated key: its default when absent, else an integer within iMin..iMax.
bool ReadEnum(const LuaObject& table, const char* pKey, int iMin, int iMax, int& iOut)
{
    // An absent key leaves iOut untouched, so the default is whatever the caller's member already
    // holds.
    const LuaObject value = table.GetByName(pKey);
    if (value.IsNil())
        return true;
    if (!value.IsInteger() || value.GetInteger() < iMin || value.GetInteger() > iMax)
        return false;
    iOut = value.GetInteger();
    return true;
}

} // namespace

const std::vector<std::string>& QorWearDataReadableGlobals()
{
    // The last name must match the one under which the manager publishes the part names, or the
    // later files cannot see them.
    static const std::vector<std::string> kReadable = {"QorRepairType",   "QorTyrePosition", "QorDynaWatModifier",
                                                       "QorTyreType",     "QorSurfaceTypes", "MechaPartLifeFactory"};
    return kReadable;
}

bool MechaPartLife::Build(const LuaObject& table, const StringId& name)
{
    m_Name = name;
    const LuaObject life = table.GetByName("Life");
    // a part without life would divide its wear by nothing
    if (!IsFiniteNumber(life) || !(life.GetNumber() > 0.0)) {
        Refuse("Mechanical part", name, "Life is not a number above 0");
        return false;
    }
    m_fLife = life.GetFloat();
    if (!ReadEnum(table, "WheelPosition", 0, kNoWheel, m_WheelPosition)) {
        Refuse("Mechanical part", name, "WheelPosition is not a QorTyrePosition");
        return false;
    }
    if (!ReadEnum(table, "RepairType", 0, kNoRepairType, m_RepairType)) {
        Refuse("Mechanical part", name, "RepairType is not a QorRepairType");
        return false;
    }
    std::vector<LuaObject> modifiers, percentages;
    const LuaObject modifierList = table.GetByName("DynaModifier");
    const LuaObject percentageList = table.GetByName("Percentage");
    // A list that is absent or not a table counts as empty, so a part that drives no modifier is
    // valid.
    if ((modifierList.IsTable() && !ReadList(modifierList, kMaxModifiers, modifiers)) ||
        (percentageList.IsTable() && !ReadList(percentageList, kMaxModifiers, percentages))) {
        Refuse("Mechanical part", name, "DynaModifier or Percentage has a nil entry or more than 16");
        return false;
    }
    // The two lists are paired by position: entry i of one is the share for entry i of the other.
    if (modifiers.size() != percentages.size()) {
        Refuse("Mechanical part", name, "DynaModifier and Percentage differ in length");
        return false;
    }
    m_DynaModifiers.clear();
    m_Percentages.clear();
    for (size_t i = 0; i < modifiers.size(); ++i) {
        // Only the range is checked here, not whether the type suits the part's wheel position. A
        // wheel type on a whole-car part passes and is later ignored by the car's Accumulate.
        if (!modifiers[i].IsInteger() || modifiers[i].GetInteger() < 0 ||
            modifiers[i].GetInteger() > kLastModifierType) {
            Refuse("Mechanical part", name, "a DynaModifier entry is not a QorDynaWatModifier");
            return false;
        }
        if (!IsFiniteNumber(percentages[i]) || percentages[i].GetNumber() < 0.0 ||
            percentages[i].GetNumber() > 100.0) {
            Refuse("Mechanical part", name, "a Percentage entry is not a number within 0..100");
            return false;
        }
        m_DynaModifiers.push_back(modifiers[i].GetInteger());
        m_Percentages.push_back(percentages[i].GetFloat() / 100.f);
    }
    m_fUsedLife = 0.f;
    m_bBroken = false;
    return true;
}

bool MechaPartLife::SetLifeRatio(float fRatio)
{
    // With a life of 200, a ratio of 0.25 gives 50 used points; 1.3 gives 260, which is cut to 200
    // and breaks the part.
    const float fUsed = fRatio * m_fLife;
    // not greater than 0 (and NaN) gives a new part
    m_fUsedLife = fUsed > 0.f ? std::min(fUsed, m_fLife) : 0.f;
    // Exact equality holds because the cut above returns the life itself. A lower ratio clears the
    // flag again, so this call can also repair.
    m_bBroken = m_fUsedLife == m_fLife;
    return m_bBroken;
}

void MechaPartLife::AddWear(int iRepairType, float fAmount, int iWheel)
{
    if (m_RepairType != iRepairType)
        return;
    // Only suspension parts are told apart by wheel; for other repair types iWheel has no effect.
    if (iRepairType == kRepairTypeSuspension && m_WheelPosition != iWheel)
        return;
    // The sign of the amount is dropped, so wear cannot give life back. Used life may end above
    // the life, such as 90 + 25 of 100, and GetLifeRatio then answers 1.
    if (!m_bBroken && std::isfinite(fAmount))
        m_fUsedLife += std::fabs(fAmount);
    m_bBroken = !(m_fLife > m_fUsedLife);
}

bool BodyworkMechaPair::Build(const LuaObject& table, const StringId& name)
{
    m_Name = name;
    // The lists are appended to below, so a second Build would otherwise add to the first one's
    // entries.
    m_ShieldMech.clear();
    m_LinkedMech.clear();
    m_StateRatios.clear();
    std::vector<LuaObject> entries;
    for (auto [pKey, pOut] : {std::pair{"ShieldMech", &m_ShieldMech}, std::pair{"LinkedMech", &m_LinkedMech}}) {
        const LuaObject list = table.GetByName(pKey);
        if (!list.IsTable())
            continue;
        if (!ReadList(list, kMaxEntries, entries)) {
            Refuse("Bodywork pair", name, "a list has a nil entry or more than 32");
            return false;
        }
        for (const LuaObject& entry : entries) {
            if (!entry.IsString()) {
                Refuse("Bodywork pair", name, "a part name is not a text");
                return false;
            }
            // The names are stored as given; whether such a part exists is not checked.
            pOut->emplace_back(entry.GetString());
        }
    }
    const LuaObject ratios = table.GetByName("StateRatio");
    if (ratios.IsTable()) {
        if (!ReadList(ratios, kMaxEntries, entries)) {
            Refuse("Bodywork pair", name, "StateRatio has a nil entry or more than 32");
            return false;
        }
        for (const LuaObject& entry : entries) {
            if (!IsFiniteNumber(entry)) {
                Refuse("Bodywork pair", name, "a StateRatio entry is not a number");
                return false;
            }
            m_StateRatios.push_back(entry.GetFloat() / 100.f);
        }
    }
    return true;
}

bool DynaWatModifier::Build(const LuaObject& table, const StringId& name)
{
    m_Name = name;
    const LuaObject value = table.GetByName("Value");
    if (!IsFiniteNumber(value)) {
        Refuse("Modifier", name, "Value is not a number");
        return false;
    }
    m_fValue = value.GetFloat();
    if (!ReadEnum(table, "Type", 0, kNoType, m_Type)) {
        Refuse("Modifier", name, "Type is not a QorDynaWatModifier");
        return false;
    }
    return true;
}

bool EndRaceTyresWear::Build(const LuaObject& table, const StringId& name)
{
    m_Name = name;
    // Without the key the type stays kNoTyreType, which the manager's factor look-up does not
    // accept, so the element is kept but gives no factor.
    if (!ReadEnum(table, "TyreType", 0, kNoTyreType, m_TyreType)) {
        Refuse("Tyre wear", name, "TyreType is not a QorTyreType");
        return false;
    }
    const LuaObject ratio = table.GetByName("DamagesRatio");
    if (!ratio.IsNil() && !IsFiniteNumber(ratio)) {
        Refuse("Tyre wear", name, "DamagesRatio is not a number");
        return false;
    }
    m_fDamagesRatio = ratio.IsNil() ? 0.f : ratio.GetFloat();
    m_abHasFactor.fill(false);
    m_afFactors.fill(0.f);
    const LuaObject modifiers = table.GetByName("Modifiers");
    // An element without the list is valid; the look-up passes over it to the next element of its
    // tyre type.
    if (!modifiers.IsTable())
        return true;
    std::vector<LuaObject> entries;
    if (!ReadList(modifiers, kMaxModifiers, entries)) {
        Refuse("Tyre wear", name, "Modifiers has a nil entry or more than 32");
        return false;
    }
    for (const LuaObject& entry : entries) {
        const LuaObject surface = entry.GetByName("SurfaceType");
        const LuaObject factor = entry.GetByName("Factor");
        if (surface.IsNil() || factor.IsNil())
            continue; // an entry lacking either key says nothing
        if (!surface.IsInteger() || surface.GetInteger() < 0 || surface.GetInteger() >= kSurfaceCount ||
            !IsFiniteNumber(factor)) {
            Refuse("Tyre wear", name, "a Modifiers entry has no QorSurfaceTypes or no number Factor");
            return false;
        }
        const size_t uSurface = static_cast<size_t>(surface.GetInteger());
        if (m_abHasFactor[uSurface])
            continue; // a surface given twice keeps its first factor
        m_abHasFactor[uSurface] = true;
        // Kept in percent as the file gives it; the wheel modifiers divide by 100 when they write
        // the grip.
        m_afFactors[uSurface] = factor.GetFloat();
    }
    return true;
}
