#pragma once
// Physical materials: friction and restitution of a surface plus a 32-bit flag word that
// gameplay reads (tarmac, gravel, off-road ...). Materials are owned by the manager, live
// until the manager is cleared and are found by name.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Brenmor::Physics {

class PhysicalMaterial {
public:
    PhysicalMaterial(std::string sName, float fStaticFriction, float fDynamicFriction, float fRestitution,
                     uint32_t uFlags);

    const std::string& GetName() const { return m_sName; }
    float GetStaticFriction() const { return m_fStaticFriction; }
    float GetDynamicFriction() const { return m_fDynamicFriction; }
    float GetRestitution() const { return m_fRestitution; }
    uint32_t GetFlags() const { return m_uFlags; }
    // Index in the manager, stable for the material's life.
    uint32_t GetIndex() const { return m_uIndex; }

    void SetFriction(float fStatic, float fDynamic);
    void SetRestitution(float f);
    void SetFlags(uint32_t u) { m_uFlags = u; }

private:
    friend class PhysicalMaterialManager;
    std::string m_sName;
    float m_fStaticFriction;  // >= 0
    float m_fDynamicFriction; // >= 0, the one rigid contacts use
    float m_fRestitution;     // 0..1
    uint32_t m_uFlags;
    uint32_t m_uIndex = 0;
};

// Turns a material name into its flag word; registered by the game at start-up.
using GenerateFlagCallback = uint32_t (*)(const char* pMaterialName);

class PhysicalMaterialManager {
public:
    static PhysicalMaterialManager* GetInstance();

    // The callback gives the flags of every material created from now on; materials that
    // exist get their flags recomputed (explicit flags given at creation are kept, ORed).
    void RegisterGenerateFlagCallback(GenerateFlagCallback pCallback);
    GenerateFlagCallback GetGenerateFlagCallback() const { return m_pCallback; }

    // Finds a material by exact name, or creates it with the given values. The flag word
    // is uExplicitFlags ORed with what the callback gives for the name.
    PhysicalMaterial* GetOrCreate(const std::string& sName, float fFriction = 1.f, float fRestitution = 0.f,
                                  uint32_t uExplicitFlags = 0);
    PhysicalMaterial* Find(const std::string& sName) const;
    // The material of shapes that name none (friction 1, restitution 0, flags 0).
    PhysicalMaterial* GetDefaultMaterial();
    uint32_t GetCount() const { return static_cast<uint32_t>(m_materials.size()); }
    PhysicalMaterial* GetByIndex(uint32_t u) const;

    // Loads a material file (format in docs/mesh.md): a virtual path ("DATA:/...") is read
    // through the file system, anything else as a file path. A material of the same name
    // that exists is returned as it is. Null (logged) when the file is missing or damaged.
    // Each successful load counts a reference that Release gives back.
    PhysicalMaterial* Load(const std::string& sPath);
    // The same from the text of a file; sDefaultName names a material whose file gives no name.
    PhysicalMaterial* Parse(const std::string& sText, const std::string& sSourceName, const std::string& sDefaultName);
    // Gives back a reference from Load. The material itself stays (meshes and bodies may
    // still point at it) until Clear.
    void Release(PhysicalMaterial* pMaterial);
    uint32_t GetLoadCount(const PhysicalMaterial* pMaterial) const;

    // Forgets every material (tests; a level unload). Pointers held elsewhere go stale.
    // The flag names stay.
    void Clear();

    // A name for a group of flag bits that tools ask for by name ("$GROUND": every surface a
    // car drives on as road); the game names its groups at start-up. Naming one again
    // replaces its bits.
    void RegisterFlagName(const std::string& sName, uint32_t uFlags);
    // The bits a name stands for: its named group, or-ed with the flags of the material of
    // that name when one exists; 0 for a name that is neither.
    uint32_t GetFlagsOfName(const std::string& sName) const;

private:
    struct Entry {
        std::unique_ptr<PhysicalMaterial> pMaterial;
        uint32_t uExplicitFlags;
        uint32_t uLoads = 0;
        bool bFromFile = false; // its values came from a material file
    };
    Entry* FindEntry(const PhysicalMaterial* pMaterial);
    std::vector<Entry> m_materials; // creation order
    GenerateFlagCallback m_pCallback = nullptr;
    std::vector<std::pair<std::string, uint32_t>> m_flagNames; // registration order
};

inline PhysicalMaterialManager* GetPhysicalMaterialManager() { return PhysicalMaterialManager::GetInstance(); }

} // namespace Brenmor::Physics
