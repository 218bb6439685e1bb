// A car file: the bytes are read as the car's prefab and the car is built from it through the
// object factory, as a stage builds the player's car. Whatever the file says, every number
// of the built car's components that has a car's range lies within it (a value outside is
// refused, the property keeps its value), and every number is finite.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "game/app/QorComponentRegistration.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/audio/SoundListener3D.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/MemberRange.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Lights.h"
#include "platform/render/MeshComponent.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

using namespace Brenmor;

namespace {

// Every number of a property's text within [dMin, dMax] (finite when there is no range).
bool Within(const std::string& sText, double dMin, double dMax)
{
    const char* p = sText.c_str();
    while (*p) {
        char* pEnd = nullptr;
        const double d = std::strtod(p, &pEnd);
        if (pEnd == p) {
            ++p;
            continue;
        }
        p = pEnd;
        if (!std::isfinite(d) || d < dMin || d > dMax)
            return false;
    }
    return true;
}

void CheckActor(const GameServices::Actor& actor)
{
    for (const auto& pComponent : actor.GetComponents()) {
        for (const Core::MemberTraitsInterface* pMember : pComponent->GetMembers()) {
            double dMin = 0.0, dMax = 0.0;
            if (!Core::GetMemberRange(*pMember, dMin, dMax))
                continue;
            std::string sText;
            // float texts round to the shortest form: allow its last digit
            if (pMember->ReadAsText(*pComponent, sText) &&
                !Within(sText, dMin - 1e-6 * std::fabs(dMin), dMax + 1e-6 * std::fabs(dMax)))
                std::abort();
        }
    }
    for (const GameServices::Actor* pChild : actor.GetChildren())
        if (pChild)
            CheckActor(*pChild);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::ScratchDir());
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    GameServices::RegisterPhysicsComponents(pFactory);
    GameServices::RegisterComponent<GameServices::Mesh>(pFactory);
    GameServices::RegisterComponent<GameServices::AnimAutomate>(pFactory);
    GameServices::RegisterLightComponents(pFactory);
    GameServices::RegisterComponent<GameServices::SoundListener3D>(pFactory);
    QorRegisterComponents(pFactory);
    pFactory->SetArchetypeLoader(&Game::LevelFile::LoadArchetype);
    Va2SettingMgr::Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("PREFABS/FUZZ_CAR.PPF", pData, uSize);
    GameServices::ActorDesc car;
    if (Game::LevelFile::ReadPrefabFile("DATA:/PREFABS/FUZZ_CAR.PPF", car) != Game::LevelFile::kStatusOk)
        return 0;
    car.name = StringId("Car");
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    if (GameServices::Actor* pCar = pFactory->CreateActorFromDesc(car))
        CheckActor(*pCar);
    pFactory->DestroyAllActors();
    return 0;
}
