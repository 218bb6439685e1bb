/*
 * Fills constructors, cars and setup parts from the Lua tables of the game data. Each Build reads
 * its keys in turn and returns false at the first required one that is absent or of the wrong
 * type, so an object whose Build failed is partly filled. A car looks its constructor up in the
 * race manager's factory and keeps only a pointer to it, so constructors have to be loaded before
 * cars and outlive them.
 */
#include "game/race/data/CarData.h"

#include "platform/files/VirtualPath.h"

#include <cctype>

#include "game/enums/QorEnumerations.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/GameDataReaders.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaObject.h"

using Brenmor::Core::LuaObject;
using Brenmor::Core::LuaTableIterator;
using namespace QorGameData;

bool ConstructorData::Build(const LuaObject& table, const Brenmor::StringId& name)
{
    // The name comes from the caller; the table's "Name" key holds an integer id instead.
    m_Name = name;
    return ReadInt(table, "Name", m_iNameId) && ReadText(table, "Skin", m_sSkin);
}

namespace {

// The constructor of that name among the loaded ones, or null.
const ConstructorData* FindLoadedConstructor(const std::string& sName)
{
    // Without a race manager the result is null, as for an unknown name, and the car's Build fails
    // either way.
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager ? pRaceManager->GetConstructorFactory().Find(Brenmor::StringId(sName)) : nullptr;
}

} // namespace

bool CarData::Build(const LuaObject& table, const Brenmor::StringId& name)
{
    m_Name = name;
    std::string sConstructor;
    if (!ReadInt(table, "Name", m_iNameId) || !ReadInt(table, "ShortName", m_iShortNameId) ||
        !ReadText(table, "ArchetypeName", m_sArchetypeName) || !ReadText(table, "CustomPacName", m_sCustomPacName) ||
        !ReadText(table, "Skin", m_sSkin) || !ReadText(table, "DirtPac", m_sDirtPac) ||
        !ReadText(table, "Constructor", sConstructor))
        return false;
    m_pConstructor = FindLoadedConstructor(sConstructor);
    if (!m_pConstructor || !ReadEnum<QorChampionships>(table, "Category", m_eCategory) ||
        !ReadText(table, "CockpitHud", m_sCockpitHud))
        return false;

    // ReadText leaves its target alone when the key is absent, so without this clear a second
    // Build would keep the previous texture.
    m_sBodyTexture.clear();
    ReadText(table, "BodyTexture", m_sBodyTexture);
    // toupper is undefined for negative values, hence the cast to unsigned char for bytes above
    // 127.
    for (char& c : m_sBodyTexture)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (m_sBodyTexture.empty())
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "CarData::Build", "No body texture for livery ( car: %s)",
                   m_Name.c_str());

    if (!ReadInt(table, "HorsePower", m_iHorsePower) || !ReadInt(table, "WheelDrive", m_iWheelDrive) ||
        !ReadInt(table, "TorqueNm", m_iTorque) || !ReadInt(table, "TorqueRpm", m_iTorqueSpeed) ||
        !ReadInt(table, "Weight", m_iWeight))
        return false;

    // One wheel model per tyre type; an entry that is no text fails the car.
    m_aWheels.clear();
    for (LuaTableIterator it(table.GetByName("Wheels")); it; it.Next()) {
        std::string sWheel;
        // Numbers pass too and are stored as text, so 2 becomes "2".
        if (!ValueToText(it.GetValue(), sWheel))
            return false;
        m_aWheels.push_back(sWheel);
    }
    m_aWipersLimit.clear();
    for (LuaTableIterator it(table.GetByName("WipersLimit")); it; it.Next()) {
        const LuaObject value = it.GetValue();
        // One entry that is no number fails the whole car.
        if (!value.IsNumber())
            return false;
        m_aWipersLimit.push_back(value.GetFloat());
    }
    return true;
}

std::string CarData::GetContentId() const { return Brenmor::Core::VirtualPath::GetFileStem(m_sCustomPacName); }

bool CarParameter::Build(const LuaObject& table, const Brenmor::StringId& name)
{
    m_Name = name;
    if (!ReadInt(table, "Name", m_iNameId) || !ReadInt(table, "LowerLoca", m_iLowerId) ||
        !ReadInt(table, "UpperLoca", m_iUpperId))
        return false;
    // Tested before the clear, so a failure here keeps the old list. An empty table is accepted.
    const LuaObject meshes = table.GetByName("Meshes");
    if (!meshes.IsTable())
        return false;
    m_aMeshes.clear();
    for (LuaTableIterator it(meshes); it; it.Next()) {
        const LuaObject value = it.GetValue();
        // Entries of other types are skipped and do not fail the part.
        if (value.IsString())
            m_aMeshes.emplace_back(value.GetString());
    }
    if (!ReadEnum<QorCarTuningCategory>(table, "Category", m_eCategory) || !ReadStringId(table, "Camera", m_Camera) ||
        !ReadText(table, "Anim", m_sAnim))
        return false;
    // From here on the keys are optional: an absent one keeps the field's present value, on a
    // fresh object the default (icon anchor 11, mentalities 9).
    ReadStringId(table, "Anim3D", m_Anim3D);
    ReadInt(table, "IconAnchor", m_iIconAnchor);
    ReadFloat(table, "Aggressive", m_afMentality[QorMentality::Aggressive]);
    ReadFloat(table, "Balanced", m_afMentality[QorMentality::Balanced]);
    ReadFloat(table, "Reliable", m_afMentality[QorMentality::Reliable]);
    return true;
}
