#pragma once
// Shared by the tunable racing components: the setting prefix they build from actor names,
// the declaration of their settings in the racing setting tree, and the push of an edited
// property value into its setting. A property edit reaches the tree only once the component
// has declared its settings and while the game context's component-skip flag is set (the
// editor's live tuning); otherwise it only changes the component.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Brenmor::GameServices {
class Actor;
}

class Va2SettingPrefix {
public:
    static constexpr size_t kCapacity = 256;

    // "%s.AISettings" with the actor's name; a name too long for the buffer is cut.
    void Build(const char* pFormat, const Brenmor::GameServices::Actor* pActor);
    // "%s.SpringCam.%s" with the parent actor's name (empty without a parent) and the actor's.
    void BuildWithParent(const char* pFormat, const Brenmor::GameServices::Actor* pActor);

    const char* Get() const { return m_acText; }
    bool IsEmpty() const { return m_acText[0] == 0; }

private:
    char m_acText[kCapacity] = {};
};

namespace Va2SettingPush {

// Actor flag of the actors whose components keep their values to themselves: they declare
// nothing in the setting tree.
inline constexpr uint32_t kActorFlagNoSettings = 0x8;

// True for an actor carrying that flag (false without an actor).
bool HasNoSettings(const Brenmor::GameServices::Actor* pActor);

// True while the game context exists and its component-skip flag is set.
bool IsComponentSkip();

// True when pushes may happen: the settings are declared and the component-skip flag is set.
bool IsLive(bool bDeclared);

// Path from a key format whose first %s is the prefix ("%s.BrakingTime"), and with an
// optional integer after it ("%s.SpeedRef.%d"). Cut at 255 characters.
std::string MakePath(const std::string& sPrefix, const char* pKeyFormat);
std::string MakePath(const std::string& sPrefix, const char* pKeyFormat, int iIndex);

// Writes the value to the setting of that full path. No setting manager: nothing happens.
// A path the tree does not hold is reported by the tree and otherwise ignored.
void PushFloat(const std::string& sPath, float fValue);
void PushInt(const std::string& sPath, int iValue);

// The same for the setting named by the key format under the prefix (null prefix: empty).
void PushFloat(const char* pPrefix, const char* pKeyFormat, float fValue);
void PushInt(const char* pPrefix, const char* pKeyFormat, int iValue);

// Declares one setting (type 0 float, 1 integer) with the value as its default.
void Declare(const char* pPrefix, const char* pKeyFormat, int iType, float fDefault, float fStep, float fMin,
             float fMax);

// Values read back from the tree (0 for a missing setting).
float ReadFloat(const char* pPrefix, const char* pKeyFormat);
int ReadInt(const char* pPrefix, const char* pKeyFormat);

} // namespace Va2SettingPush
