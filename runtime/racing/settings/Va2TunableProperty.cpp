/*
 * Copies values between a component's registered member rows and the racing setting tree, in both
 * directions. FindRow picks the row, a switch on its value kind picks the typed access, and
 * Va2SettingPush or Va2SettingMgr carries the value or the listener under a prefix and key. Push,
 * Declare, Read and ListenAll must agree on how a kind is split, since a vector row takes three
 * settings with keys from CoordinateKey. DeclareForActor fills the caller's prefix, and
 * StartListening ends by telling the listener to reread everything.
 */
#include "runtime/racing/settings/Va2TunableProperty.h"

#include <string>

#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

using namespace Brenmor;
using Core::MemberValueKind;

namespace Va2TunableProperty {

namespace {

// Gives null both for an unknown name and for a row without a key, so callers need a single test
// before they use the key.
const Core::MemberTraitsInterface* FindRow(const Core::MemberRegistry& owner, StringId name)
{
    const Core::MemberTraitsInterface* pRow = owner.FindMember(name);
    return pRow && pRow->GetSettingKey() ? pRow : nullptr;
}

// The cast is unchecked: T must be the type that the row's value kind stands for, which the
// callers ensure by calling this inside the matching case.
template <typename T>
T ReadRow(const Core::MemberRegistry& owner, const Core::MemberTraitsInterface& row)
{
    return static_cast<const Core::TypedMemberTraits<T>&>(row).ReadValue(&owner);
}

// T is deduced from the value, so the argument's exact type selects the traits: an int handed to a
// float row would compile and cast the row to the wrong type.
template <typename T>
void WriteRow(Core::MemberRegistry& owner, const Core::MemberTraitsInterface& row, const T& value)
{
    static_cast<const Core::TypedMemberTraits<T>&>(row).WriteValue(&owner, &value);
}

// "<key>.x" and so on: the coordinate keys of a vector row.
std::string CoordinateKey(const char* pKeyFormat, int iCoordinate)
{
    // The index must stay within 0 to 2. The "%s" of the format is kept for the prefix:
    // "%s.Offset" with coordinate 1 becomes "%s.Offset.y".
    return std::string(pKeyFormat) + "." + "xyz"[iCoordinate];
}

} // namespace

void Push(const Core::MemberRegistry& owner, StringId name, const char* pPrefix, PushMode mode)
{
    const Core::MemberTraitsInterface* pRow = FindRow(owner, name);
    if (!pRow)
        return;
    const char* pKey = pRow->GetSettingKey();
    switch (pRow->GetValueKind()) {
    case MemberValueKind::Float: Va2SettingPush::PushFloat(pPrefix, pKey, ReadRow<float>(owner, *pRow)); break;
    case MemberValueKind::Int: Va2SettingPush::PushInt(pPrefix, pKey, ReadRow<int>(owner, *pRow)); break;
    case MemberValueKind::Bool: {
        const bool bValue = ReadRow<bool>(owner, *pRow);
        if (mode == PushMode::BoolAsFloat)
            Va2SettingPush::PushFloat(pPrefix, pKey, bValue ? 1.f : 0.f);
        else
            Va2SettingPush::PushInt(pPrefix, pKey, bValue ? 1 : 0);
        break;
    }
    case MemberValueKind::Vector3: {
        const Math::Vector3 v = ReadRow<Math::Vector3>(owner, *pRow);
        const float afValues[3] = {v.x, v.y, v.z};
        // The temporary key string lives until the call returns, so its c_str() is valid only
        // during the push.
        for (int i = 0; i < 3; ++i)
            Va2SettingPush::PushFloat(pPrefix, CoordinateKey(pKey, i).c_str(), afValues[i]);
        break;
    }
    default: break; // no other kind mirrors a setting
    }
}

// The default is whatever the row holds at this moment, so the order against Read matters: after a
// Read, the value taken from the tree would become the default.
void Declare(const Core::MemberRegistry& owner, const char* pPropertyName, const char* pPrefix, float fStep, float fMin,
             float fMax)
{
    const Core::MemberTraitsInterface* pRow = FindRow(owner, StringId(pPropertyName));
    if (!pRow)
        return;
    const char* pKey = pRow->GetSettingKey();
    switch (pRow->GetValueKind()) {
    case MemberValueKind::Float:
        Va2SettingPush::Declare(pPrefix, pKey, 0, ReadRow<float>(owner, *pRow), fStep, fMin, fMax);
        break;
    case MemberValueKind::Int:
        Va2SettingPush::Declare(pPrefix, pKey, 1, static_cast<float>(ReadRow<int>(owner, *pRow)), fStep, fMin, fMax);
        break;
    case MemberValueKind::Bool:
        Va2SettingPush::Declare(pPrefix, pKey, 1, ReadRow<bool>(owner, *pRow) ? 1.f : 0.f, fStep, fMin, fMax);
        break;
    case MemberValueKind::Vector3: {
        const Math::Vector3 v = ReadRow<Math::Vector3>(owner, *pRow);
        const float afValues[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            Va2SettingPush::Declare(pPrefix, CoordinateKey(pKey, i).c_str(), 0, afValues[i], fStep, fMin, fMax);
        break;
    }
    default: break;
    }
}

void Read(Core::MemberRegistry& owner, const char* pPropertyName, const char* pPrefix)
{
    const Core::MemberTraitsInterface* pRow = FindRow(owner, StringId(pPropertyName));
    if (!pRow)
        return;
    const char* pKey = pRow->GetSettingKey();
    switch (pRow->GetValueKind()) {
    case MemberValueKind::Float: WriteRow(owner, *pRow, Va2SettingPush::ReadFloat(pPrefix, pKey)); break;
    case MemberValueKind::Int: WriteRow(owner, *pRow, Va2SettingPush::ReadInt(pPrefix, pKey)); break;
    // The comparison also makes the argument a bool, as WriteRow needs for this row. A setting of
    // 2 or -1 stores false.
    case MemberValueKind::Bool: WriteRow(owner, *pRow, Va2SettingPush::ReadInt(pPrefix, pKey) == 1); break;
    case MemberValueKind::Vector3: {
        // All three coordinates are gathered before the single write, so the row's setter runs
        // once with the complete vector and not three times with a mix of old and new.
        Math::Vector3 v;
        v.x = Va2SettingPush::ReadFloat(pPrefix, CoordinateKey(pKey, 0).c_str());
        v.y = Va2SettingPush::ReadFloat(pPrefix, CoordinateKey(pKey, 1).c_str());
        v.z = Va2SettingPush::ReadFloat(pPrefix, CoordinateKey(pKey, 2).c_str());
        WriteRow(owner, *pRow, v);
        break;
    }
    default: break;
    }
}

void ReadAll(Core::MemberRegistry& owner, const Core::TYPE_INFO* pType, const char* pPrefix)
{
    owner.RegisterMyStaticMember(); // the rows exist from the first use of the type
    const Core::MemberMap* pMap = pType ? pType->GetMemberMap() : nullptr;
    if (!pMap)
        return;
    // Read finds each row again by name in the owner, so pType has to describe the owner; a name
    // the owner does not know is skipped.
    for (size_t i = 0; i < pMap->GetCount(); ++i)
        if (pMap->Get(i)->GetSettingKey())
            Read(owner, pMap->Get(i)->GetName().c_str(), pPrefix);
}

void ListenAll(Va2SettingListener* pListener, Core::MemberRegistry& owner, const Core::TYPE_INFO* pType,
               const char* pPrefix)
{
    Va2SettingMgr* pTree = Va2SettingMgr::GetInstance();
    owner.RegisterMyStaticMember();
    const Core::MemberMap* pMap = pType ? pType->GetMemberMap() : nullptr;
    if (!pTree || !pMap)
        return;
    for (size_t i = 0; i < pMap->GetCount(); ++i) {
        const char* pKey = pMap->Get(i)->GetSettingKey();
        if (!pKey)
            continue;
        // a vector row lives in three settings, one per coordinate
        if (pMap->Get(i)->GetValueKind() == MemberValueKind::Vector3) {
            // The same listener goes in under three IDs, built from the same coordinate keys as in
            // Push and Declare.
            for (int iCoordinate = 0; iCoordinate < 3; ++iCoordinate)
                pTree->AddListener(pTree->GetID(Va2SettingPush::MakePath(pPrefix ? pPrefix : "",
                                                                         CoordinateKey(pKey, iCoordinate).c_str())),
                                   pListener);
        } else {
            pTree->AddListener(pTree->GetID(Va2SettingPush::MakePath(pPrefix ? pPrefix : "", pKey)), pListener);
        }
    }
}

void DeclareAll(const Core::MemberRegistry& owner, std::span<const SettingRange> ranges, const char* pPrefix)
{
    // A range whose property is unknown or has no key is skipped inside Declare, and the ranges
    // after it are still handled.
    for (const SettingRange& range : ranges)
        Declare(owner, range.pProperty, pPrefix, range.fStep, range.fMin, range.fMax);
}

bool DeclareForActor(const Core::MemberRegistry& owner, Va2SettingPrefix& prefix, const char* pPrefixFormat,
                     const GameServices::Actor* pActor, std::span<const SettingRange> ranges)
{
    // Tested before Build, so a false result leaves the caller's prefix as it was.
    if (Va2SettingPush::HasNoSettings(pActor))
        return false;
    prefix.Build(pPrefixFormat, pActor);
    DeclareAll(owner, ranges, prefix.Get());
    return true;
}

void ReadBack(Core::MemberRegistry& owner, const Core::TYPE_INFO* pType, const char* pPrefix, bool& bReading)
{
    // The flag is the caller's own variable, taken by reference, because the follow-ups run inside
    // ReadAll and must see it raised. It ends as false whatever it was before, so calls must not
    // be nested on one flag.
    bReading = true;
    ReadAll(owner, pType, pPrefix);
    bReading = false;
}

void StartListening(Va2SettingListener* pListener, Core::MemberRegistry& owner, const Core::TYPE_INFO* pType,
                    const char* pPrefix)
{
    ListenAll(pListener, owner, pType, pPrefix);
    // The first read goes through the listener's own handler with the reread-all ID, after the
    // listeners are in place.
    if (pListener)
        pListener->UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
}

void StopListening(Va2SettingListener* pListener)
{
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance())
        pTree->RemoveListener(pListener);
}

} // namespace Va2TunableProperty
