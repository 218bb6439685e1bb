#pragma once
// Property rows of the tunable racing components that mirror a setting of the racing
// setting tree. A row names its setting key format ("%s.JamSpeed", "%s" being the
// component's prefix) with DeclareSettingKey; the helpers below declare, push and re-read
// the setting through the row, so each component lists its keys exactly once.
//
//   t.Pushed("Jammed speed", &Va2AISettings::m_fJamSpeed, "%s.JamSpeed", &Va2AISettings::AfterStore);
//
// A pushed row is an accessor: the value is stored unchanged, then the owner's follow-up
// runs with the row's name (it calls Va2TunableProperty::Push while pushes are live).
#include <span>

#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingPush.h"

class Va2SettingListener;

namespace Va2TunableProperty {

// Largest maximum the tunables give the tree: 2^31 written as a float.
inline constexpr float kNoMaximum = 2147483648.f;

// How a row's value goes into its setting. Natural: floats and vector coordinates with
// SetFloat, ints with SetInt, bools with SetInt as 0 or 1. BoolAsFloat: a bool with SetFloat
// as 0.0 or 1.0.
enum class PushMode { Natural, BoolAsFloat };

template <typename Owner, typename T, typename C>
Brenmor::Core::MemberTraitsInterface& AddPushed(Brenmor::Core::MemberTable<Owner>& t, const char* pName, T C::*pMember,
                                                const char* pKeyFormat,
                                                typename Brenmor::Core::ClampedMemberTraits<Owner, T>::AfterStore after)
{
    Brenmor::Core::RegisterMemberValueType<T>();
    auto* pRow = new Brenmor::Core::ClampedMemberTraits<Owner, T>(
        Brenmor::StringId(pName), Brenmor::Core::MemberOffset(static_cast<T Owner::*>(pMember)), after, 0);
    pRow->DeclareSettingKey(pKeyFormat);
    t.GetMap().Add(pRow);
    return *pRow;
}

// The same for a value at a byte offset inside the owner (a field of one record of an array).
template <typename T, typename Owner>
Brenmor::Core::MemberTraitsInterface& AddPushedAt(Brenmor::Core::MemberTable<Owner>& t, const char* pName,
                                                  uint32_t uOffset, const char* pKeyFormat,
                                                  typename Brenmor::Core::ClampedMemberTraits<Owner, T>::AfterStore after)
{
    Brenmor::Core::RegisterMemberValueType<T>();
    auto* pRow = new Brenmor::Core::ClampedMemberTraits<Owner, T>(Brenmor::StringId(pName), uOffset, after, 0);
    pRow->DeclareSettingKey(pKeyFormat);
    t.GetMap().Add(pRow);
    return *pRow;
}

// Writes the row's current value into its setting(s) under the prefix. Nothing for a row
// without a key.
void Push(const Brenmor::Core::MemberRegistry& owner, Brenmor::StringId name, const char* pPrefix,
          PushMode mode = PushMode::Natural);

// Declares the row's setting(s) with the row's current value as default: type 0 for float
// rows (each coordinate of a vector under "<key>.x", ".y", ".z"), type 1 for int and bool rows.
void Declare(const Brenmor::Core::MemberRegistry& owner, const char* pPropertyName, const char* pPrefix, float fStep,
             float fMin, float fMax);

// Sets the row from its setting(s) through the row's setter: floats as read, ints as read,
// bools true when the setting reads 1.
void Read(Brenmor::Core::MemberRegistry& owner, const char* pPropertyName, const char* pPrefix);

// Every row of the type's own table that names a key, in table order.
void ReadAll(Brenmor::Core::MemberRegistry& owner, const Brenmor::Core::TYPE_INFO* pType, const char* pPrefix);

// Step, minimum and maximum a row's setting is declared with.
struct SettingRange {
    const char* pProperty;
    float fStep, fMin, fMax;
};

// Declare for each listed row, in list order.
void DeclareAll(const Brenmor::Core::MemberRegistry& owner, std::span<const SettingRange> ranges, const char* pPrefix);

// Builds the prefix from the key format and the actor's name, then declares the listed rows
// under it; nothing (false) for an actor that keeps its values to itself.
bool DeclareForActor(const Brenmor::Core::MemberRegistry& owner, Va2SettingPrefix& prefix, const char* pPrefixFormat,
                     const Brenmor::GameServices::Actor* pActor, std::span<const SettingRange> ranges);

// ReadAll with bReading set meanwhile, so the rows' follow-ups do not push the values they
// are given straight back into the tree.
void ReadBack(Brenmor::Core::MemberRegistry& owner, const Brenmor::Core::TYPE_INFO* pType, const char* pPrefix,
              bool& bReading);

// Adds the listener to the setting of every row of the type's own table that names a key.
void ListenAll(Va2SettingListener* pListener, Brenmor::Core::MemberRegistry& owner,
               const Brenmor::Core::TYPE_INFO* pType, const char* pPrefix);

// A tunable component's start: listens to all its settings (ListenAll), then reads them once.
void StartListening(Va2SettingListener* pListener, Brenmor::Core::MemberRegistry& owner,
                    const Brenmor::Core::TYPE_INFO* pType, const char* pPrefix);
// Its stop (and destruction): the listener leaves every setting of the tree, if there is one.
void StopListening(Va2SettingListener* pListener);

// Whether a stored value goes on to the tree: pushes are live and the tree is not being read back.
inline bool ShouldPush(bool bDeclared, bool bReading)
{
    return !bReading && Va2SettingPush::IsLive(bDeclared);
}

} // namespace Va2TunableProperty
