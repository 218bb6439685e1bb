#pragma once
// The renderer's particle effects. An effect instance is a scene node made by the particle
// manager, loaded from a spawner path, then started at a world matrix and stopped.
// Headless nothing is drawn: an instance keeps its path, whether it runs, where it was
// started and the attributes the game set on it, and the manager counts what was made and
// loaded, so tests and runs can ask what a game showed.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"
#include "platform/render/SceneGraph.h"

namespace Brenmor::Graphics {

// One typed attribute value of an effect instance: its values (a single value in x) and the
// base type it was set with.
struct HHParticleTypedValue {
    Math::Vector4 value;
    int iBaseType = 0;
};

// A typed attribute a caller sets again and again under one name (the car's effects feed the
// same handful every frame): its first set on an instance finds the name's entries, the sets
// that follow on that instance write them directly, without a look at the name. It finds them
// again on another instance, and on its own instance once a typed entry was erased there (the
// untyped setter) or the instance was copied. The name must outlive the slot (a literal).
class HHParticleAttributeSlot {
public:
    explicit constexpr HHParticleAttributeSlot(const char* pName = "") : m_pName(pName) {}
    const char* GetName() const { return m_pName; }

private:
    friend class HHParticleEffectInstance;
    const char* m_pName;
    uint64_t m_uStamp = 0;  // the entries' stamp of the instance they were found in; 0: none
    float* m_pValue = nullptr;
    HHParticleTypedValue* m_pTyped = nullptr;
};

class HHParticleEffectInstance : public GraphNode {
    QMU_DECLARE_TYPE(HHParticleEffectInstance)

public:
    HHParticleEffectInstance() = default;

    // Takes the spawner of the path: 0, or 0x10000 (logged) for an empty path or one the
    // manager was told fails. A failed load leaves the instance unloaded.
    int Load(const char* pSpawnerPath, int iFlags);
    bool IsLoaded() const { return m_bLoaded; }
    const std::string& GetSpawnerPath() const { return m_sSpawnerPath; }

    // An unloaded instance never runs. Starting a running one restarts it at the new place.
    void Start(const Math::Matrix34& world);
    void Stop();
    // A started instance runs until stopped, or, for a one-shot effect, until its play
    // length of engine-clock time has passed since the start: it is then free again.
    bool Running() const
    {
        if (!m_bRunning)
            return false;
        return m_fPlayLength <= 0.f || Core::GetClock()->GetCurrentClockPrecise() - m_dStartClock < m_fPlayLength;
    }
    // Seconds a one-shot effect plays after each start; 0 (the default) loops until stopped.
    void SetPlayLength(float fSeconds) { m_fPlayLength = fSeconds; }
    float GetPlayLength() const { return m_fPlayLength; }
    int GetStartCount() const { return m_iStartCount; }
    const Math::Matrix34& GetStartMatrix() const { return m_startMatrix; }

    // The node's own world placement (the engine's world matrix of the node).
    void SetWorldMatrix(const Math::Matrix34& m) { m_worldMatrix = m; }
    const Math::Matrix34& GetWorldMatrix() const { return m_worldMatrix; }
    // Links the node as the last child of the parent (null: nothing).
    void LinkToNode(GraphNode* pParent);
    // Node flags the engine reads when it updates the node.
    bool m_bLocalMatrixChanged = false;
    bool m_bEnabled = false;

    // Named float inputs of the effect ("Power", "Amount", ...); unset ones read 0. The car's
    // effects set theirs every frame: a name already set is found without a copy of it.
    void SetAttribute(std::string_view sName, float fValue);
    float GetAttribute(std::string_view sName) const;
    bool HasAttribute(std::string_view sName) const { return m_attributes.count(sName) != 0; }
    // The engine's typed setter: base type 28 one float, 31 four floats (a colour), 22 one
    // 32-bit integer; other types are logged and ignored. GetAttribute reads the first value.
    static constexpr int kBaseTypeInt = 22;
    static constexpr int kBaseTypeFloat = 28;
    static constexpr int kBaseTypeFloat4 = 31;
    void _SetAttributeImpl(const char* pName, const void* pValue, int iBaseType);
    // The typed setter for the slot's name, with what the slot remembers of this instance.
    void SetAttribute(HHParticleAttributeSlot& slot, const void* pValue, int iBaseType);
    // The same for one float, four floats (a colour) and one integer: a slot whose entries are
    // this instance's current ones writes them in place.
    void SetFloatAttribute(HHParticleAttributeSlot& slot, float fValue)
    {
        if (slot.m_uStamp != m_entryStamp.uValue)
            return SetAttribute(slot, &fValue, kBaseTypeFloat);
        *slot.m_pValue = fValue;
        *slot.m_pTyped = HHParticleTypedValue{Math::Vector4(fValue, 0.f, 0.f, 0.f), kBaseTypeFloat};
    }
    void SetFloat4Attribute(HHParticleAttributeSlot& slot, const Math::Vector4& value)
    {
        if (slot.m_uStamp != m_entryStamp.uValue) {
            const float afValue[4] = {value.x, value.y, value.z, value.w};
            return SetAttribute(slot, afValue, kBaseTypeFloat4);
        }
        *slot.m_pValue = value.x;
        *slot.m_pTyped = HHParticleTypedValue{value, kBaseTypeFloat4};
    }
    void SetIntAttribute(HHParticleAttributeSlot& slot, int32_t iValue)
    {
        if (slot.m_uStamp != m_entryStamp.uValue)
            return SetAttribute(slot, &iValue, kBaseTypeInt);
        const float fValue = static_cast<float>(iValue);
        *slot.m_pValue = fValue;
        *slot.m_pTyped = HHParticleTypedValue{Math::Vector4(fValue, 0.f, 0.f, 0.f), kBaseTypeInt};
    }
    // All four values of an attribute (a single value in x); zero when unset.
    Math::Vector4 GetAttributeVector(std::string_view sName) const;
    // Base type the attribute was last set with; 0 when unset or set through SetAttribute.
    int GetAttributeBaseType(std::string_view sName) const;

    // Shapes inside the effect (named by the effect, e.g. a culling volume): their size and
    // placement in the world.
    void SetShapeDimensions(std::string_view sShape, const Math::Vector3& dimensions);
    void SetShapeTransform(std::string_view sShape, const Math::Matrix34& transform);
    bool HasShape(std::string_view sShape) const { return m_shapes.count(sShape) != 0; }
    Math::Vector3 GetShapeDimensions(std::string_view sShape) const;
    Math::Matrix34 GetShapeTransform(std::string_view sShape) const;
    // Times the shape's placement was set since the instance was made.
    int GetShapeTransformCount(std::string_view sShape) const;

private:
    std::string m_sSpawnerPath;
    bool m_bLoaded = false;
    bool m_bRunning = false;
    int m_iStartCount = 0;
    float m_fPlayLength = 0.f;
    double m_dStartClock = 0.0; // engine clock at the last start
    Math::Matrix34 m_startMatrix;
    Math::Matrix34 m_worldMatrix;
    std::map<std::string, float, std::less<>> m_attributes; // names come from game code, so bounded
    using TypedValue = HHParticleTypedValue;
    std::map<std::string, TypedValue, std::less<>> m_typedAttributes;
    struct Shape {
        Math::Vector3 dimensions;
        Math::Matrix34 transform;
        int iTransformCount = 0;
    };
    std::map<std::string, Shape, std::less<>> m_shapes;

    // Where the typed setter found its last few names: a car's effects set the same handful of
    // attributes every frame from the same texts. A remembered entry is taken only when its
    // name equals the one asked for, and the whole memory is forgotten when a typed entry is
    // erased; a copy of the instance starts with none (the entries are the original's).
    struct RecentEntry {
        const char* pName = nullptr;       // the text last asked for
        const std::string* pKey = nullptr; // the maps' key for it
        float* pValue = nullptr;           // its entry in m_attributes
        TypedValue* pTyped = nullptr;      // its entry in m_typedAttributes
    };
    static constexpr int kRecentEntries = 8;
    struct RecentEntries {
        RecentEntries() = default;
        RecentEntries(const RecentEntries&) {}
        RecentEntries& operator=(const RecentEntries&)
        {
            Forget();
            return *this;
        }
        void Forget()
        {
            for (RecentEntry& entry : aEntries)
                entry = RecentEntry();
            iNext = 0;
        }
        RecentEntry aEntries[kRecentEntries];
        int iNext = 0; // the slot a new name takes, round the table
    };
    RecentEntries m_recent;

    // Names the entries attribute slots point at: a number no other instance had, taken anew
    // when a typed entry is erased here and by a copy (whose entries are its own), so a slot
    // holding an older stamp looks its name up again.
    struct EntryStamp {
        EntryStamp() : uValue(Next()) {}
        EntryStamp(const EntryStamp&) : uValue(Next()) {}
        EntryStamp& operator=(const EntryStamp&)
        {
            uValue = Next();
            return *this;
        }
        static uint64_t Next();
        uint64_t uValue;
    };
    EntryStamp m_entryStamp;
    // The typed value of a set, or false (logged) for a base type the engine does not know.
    static bool MakeTypedValue(const char* pName, const void* pValue, int iBaseType, TypedValue& typed);

    // The entry of the name, made when absent (the name copied only then).
    template <class Value>
    static typename std::map<std::string, Value, std::less<>>::iterator
    EntryIterator(std::map<std::string, Value, std::less<>>& map, std::string_view sName)
    {
        auto it = map.find(sName);
        if (it == map.end())
            it = map.emplace(std::string(sName), Value()).first;
        return it;
    }
    template <class Value>
    static Value& Entry(std::map<std::string, Value, std::less<>>& map, std::string_view sName)
    {
        return EntryIterator(map, sName)->second;
    }
};

class HHParticlesManager {
public:
    static HHParticlesManager& GetInstance();
    // Back to the start-up state (tests).
    static void ResetInstance();

    // A new instance, not loaded. The flag asks for an instance the game handles itself.
    StrongPtr<HHParticleEffectInstance> NewEffect(bool bManual);

    // --- set-up for tests ---
    // Loads of this spawner path fail from now on.
    void SetSpawnerFails(const std::string& sPath) { m_failingSpawners.push_back(sPath); }
    bool DoesSpawnerFail(const std::string& sPath) const;

    // --- queries ---
    int GetCreatedCount() const { return m_iCreated; }
    int GetLoadCount() const { return m_iLoads; }
    void CountLoad() { ++m_iLoads; }

private:
    HHParticlesManager() = default;

    int m_iCreated = 0;
    int m_iLoads = 0;
    std::vector<std::string> m_failingSpawners;
};

} // namespace Brenmor::Graphics
