/*
 * Serves ten surfaces with a physical material, a friction and a rolling damping each, and turns
 * tyre type names into values. Start loads the materials into m_apMaterials, and Stop or the
 * destructor gives them back through ReleaseMaterials, while friction and damping are plain
 * properties that need no Start. The arrays, the file list and the property labels share one
 * surface index, so an order change in one must be made in all. The tyre methods use only the
 * QorTyreType table and no state of the object.
 */
#include "game/world/QorWorldPhysic.h"

#include <cstring>

#include "game/enums/QorVehicleEnums.h"
#include "platform/core/Log.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/PhysicalMaterial.h"

QMU_IMPLEMENT_TYPE(QorWorldPhysic, "QorWorldPhysic", Va2WorldPhysic)

const char* const QorWorldPhysic::kMaterialFiles[kSurfaceCount] = {
    "DATA:/PHYSICALMATERIAL/CCAMCBLOCKTARMAC.PMC",   "DATA:/PHYSICALMATERIAL/CCAMCBLOCKGRAVEL.PMC",
    "DATA:/PHYSICALMATERIAL/CCAMCBLOCKWETGRAVEL.PMC", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKMUD.PMC",
    "DATA:/PHYSICALMATERIAL/CCAMCBLOCKGRASS.PMC",    "DATA:/PHYSICALMATERIAL/CCAMCBLOCKSAND.PMC",
    "DATA:/PHYSICALMATERIAL/CCAMCBLOCKSNOW.PMC",     "DATA:/PHYSICALMATERIAL/CCAMCBLOCKDEEPSNOW.PMC",
    "DATA:/PHYSICALMATERIAL/CCAMCBLOCKICE.PMC",      "DATA:/PHYSICALMATERIAL/CCAMCBLOCKWATER.PMC",
};

QorWorldPhysic::QorWorldPhysic(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Va2WorldPhysic(owner, desc)
{
}

QorWorldPhysic::~QorWorldPhysic()
{
    // a level torn down without its stop still gives its references back
    ReleaseMaterials();
}

void QorWorldPhysic::ReleaseMaterials()
{
    for (Brenmor::Physics::PhysicalMaterial*& pMaterial : m_apMaterials) {
        if (pMaterial)
            Brenmor::Physics::GetPhysicalMaterialManager()->Release(pMaterial);
        // The null slot makes a repeated call release nothing, so Stop followed by the destructor
        // gives each reference back once.
        pMaterial = nullptr;
    }
}

int QorWorldPhysic::Start(Brenmor::Game::GameContext&)
{
    ReleaseMaterials(); // a second start must not count its references twice
    for (int i = 0; i < kSurfaceCount; ++i)
        m_apMaterials[i] = Brenmor::Physics::GetPhysicalMaterialManager()->Load(kMaterialFiles[i]);
    return 0;
}

int QorWorldPhysic::Stop(Brenmor::Game::GameContext&)
{
    ReleaseMaterials();
    return 0;
}

// Null has two meanings here: an index outside 0 to 9, or a surface whose slot is empty, as before
// Start, after Stop or when its file did not load.
const Brenmor::Physics::PhysicalMaterial* QorWorldPhysic::GetSurfaceMaterial(int iSurface) const
{
    return iSurface >= 0 && iSurface < kSurfaceCount ? m_apMaterials[iSurface] : nullptr;
}

// An index such as -1 or 10 reads 1, the same as the default of m_afFriction, so an unknown
// surface acts like an unedited one.
float QorWorldPhysic::GetSurfaceFriction(int iSurface) const
{
    return iSurface >= 0 && iSurface < kSurfaceCount ? m_afFriction[iSurface] : 1.f;
}

float QorWorldPhysic::GetSurfaceRollingDamping(int iSurface) const
{
    return iSurface >= 0 && iSurface < kSurfaceCount ? m_afRollingDamping[iSurface] : 0.f;
}

// Appends to the list without clearing it, so entries already there stay in front.
void QorWorldPhysic::ListTyreTypes(TyreTypeList& list) const
{
    const Brenmor::Core::StringEnumerator* pTable = QorTyreType::GetTable();
    for (int i = 0; i < kTyreTypeCount; ++i)
        list.emplace_back(pTable[i].iValue, pTable[i].firstName.c_str());
}

// The match is exact and case-sensitive: "type_gravel" is logged and gives tarmac, while a null or
// empty name gives tarmac without a log line.
int QorWorldPhysic::FindTyreType(const char* pName) const
{
    if (!pName || !*pName)
        return QorTyreType::TYPE_TARMAC;
    const Brenmor::Core::StringEnumerator* pTable = QorTyreType::GetTable();
    for (int i = 0; i < kTyreTypeCount; ++i)
        if (std::strcmp(pTable[i].firstName.c_str(), pName) == 0)
            return pTable[i].iValue;
    QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "QorWorldPhysic::FindTyreType : unknown tyre type '%s', tarmac tyre used",
            pName);
    return QorTyreType::TYPE_TARMAC;
}

void QorWorldPhysic::RegisterMembers()
{
    static const char* const kFriction[kSurfaceCount] = {"Tarmac", "Gravel", "WetGravel", "Mud", "Grass",
                                                         "Sand",   "Snow",   "DeepSnow",  "Ice", "Water"};
    static const char* const kDamping[kSurfaceCount] = {
        "Tarmac damping", "Gravel damping", "WetGravel damping", "Mud damping", "Grass damping",
        "Sand damping",   "Snow damping",   "DeepSnow damping",  "Ice damping", "Water damping"};
    Brenmor::Core::MemberTable<QorWorldPhysic> t;
    if (!t.IsNew())
        return;
    t.BeginCategory("Surface friction");
    for (int i = 0; i < kSurfaceCount; ++i)
        t.NotNegative(kFriction[i], &QorWorldPhysic::m_afFriction, i)
            .Require(Brenmor::Core::ValueRule::NotNegative);
    t.EndCategory();
    t.BeginCategory("Surface rolling damping");
    for (int i = 0; i < kSurfaceCount; ++i)
        t.NotNegative(kDamping[i], &QorWorldPhysic::m_afRollingDamping, i)
            .Require(Brenmor::Core::ValueRule::NotNegative);
    t.EndCategory();
}
