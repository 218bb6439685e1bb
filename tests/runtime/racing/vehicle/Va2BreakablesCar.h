#pragma once
// A built car carrying the breakable parts of tests/fixtures/vehicle/breakables/parts_good.lua,
// with a model node at the car's pose that holds every node the parts name. The test starts
// the breakables; frames of the component run without a physics step unless a test steps.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

namespace Va2Test {

// Where each part's root sits in the car's frame (front is -Y, left is +X), and the offset
// of its anchors from the root.
struct RootPlace {
    Brenmor::Math::Vector3 position;
    float fAnchorX; // m, left anchor at +x, right anchor at -x
};
inline const std::map<std::string, RootPlace> kRoots = {
    {"BF_Root", {{0.f, -2.1f, 0.f}, 0.6f}},
    {"DL_Root", {{0.85f, -0.3f, 0.f}, 0.f}},
    {"LFL_Root", {{0.6f, -2.0f, 0.1f}, 0.f}},
    {"SP_Root", {{0.f, 2.0f, 0.4f}, 0.f}},
};

inline Brenmor::Graphics::GraphNode* AddNode(Brenmor::Graphics::GraphNode* pParent, const std::string& sName,
                                             const Brenmor::Math::Vector3& position)
{
    Brenmor::Graphics::GraphNode* pNode = new Brenmor::Graphics::GraphNode(Brenmor::StringId(sName));
    Brenmor::Math::Matrix34 m;
    m.translation = position;
    pNode->SetLocalMatrix(m);
    pParent->AddChild(pNode);
    return pNode;
}

// Under the car's model, the nodes every enabled part names: its root where kRoots puts it,
// its anchors either side of the root and its elements at the root.
inline void AddPartNodes(Brenmor::Graphics::GraphNode* pModel, const Va2VehicleBreakables& breakables)
{
    for (uint32_t i = 0; i < breakables.m_parts.GetCount(); ++i) {
        const BreakableData& part = *breakables.m_parts.GetElementAt(i);
        if (!part.bEnabled)
            continue;
        const RootPlace& place = kRoots.at(part.sVehicleRootName);
        Brenmor::Graphics::GraphNode* pRoot = AddNode(pModel, part.sVehicleRootName, place.position);
        for (size_t a = 0; a < part.anchorNames.size(); ++a)
            AddNode(pRoot, part.anchorNames[a], {a == 0 ? place.fAnchorX : -place.fAnchorX, 0.f, 0.f});
        for (const std::string& sElement : part.GetElementNames())
            AddNode(pRoot, sElement, {});
    }
}

class BreakablesFixture : public ::testing::Test {
protected:
    BreakablesFixture()
    {
        Brenmor::Core::LuaScript::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/vehicle/breakables"));
        Brenmor::Graphics::Scene::GetInstance().Reset();
        m_pCar = std::make_unique<Va2Test::BuiltCar>("BreakCar");
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        m_pBreakables = m_pCar->AddToCar<Va2VehicleBreakables>();
        m_pBreakables->m_sBreakablesFile = "DATA:/parts_good.lua";
        EXPECT_EQ(0, m_pCar->Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        // the car's model: a node at the car's pose holding every part's nodes
        m_pModel = new Brenmor::Graphics::GraphNode(Brenmor::StringId("CarModel"));
        Brenmor::Graphics::Scene::GetInstance().GetSceneGraph()->AddChild(m_pModel.Get());
        m_pModel->SetLocalMatrix(m_pCar->m_pCar->GetWorldTransform());
        m_pCar->m_pCar->SetNode(m_pModel.Get());
    }
    ~BreakablesFixture() override
    {
        if (m_bStarted)
            m_pBreakables->Stop(Context());
        m_pCar->m_pCar->SetNode(nullptr);
        m_pCar.reset();
        Brenmor::Graphics::Scene::GetInstance().Reset();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    static Brenmor::Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    // Initialises the component, makes the nodes its parts name, and starts it.
    void StartBreakables()
    {
        Brenmor::GameServices::CreationDesc desc;
        ASSERT_EQ(0, m_pBreakables->PostObjectInit(desc));
        AddPartNodes(m_pModel.Get(), *m_pBreakables);
        ASSERT_EQ(0, m_pBreakables->Start(Context()));
        m_bStarted = true;
    }
    // One 10 ms frame of the component (no physics step).
    void NextFrame()
    {
        Context().BeginFrame(0.01f);
        m_pBreakables->Manage(Context());
        m_pBreakables->PostManage(Context());
    }
    BreakableData& Part(const char* pName) const { return *m_pBreakables->FindPart(pName); }
    int CurrentIndex(const char* pName) const
    {
        const BreakableData& part = Part(pName);
        return part.StateIndex(part.pCurrentState);
    }
    float CurrentLife(const char* pName) const { return Part(pName).pCurrentState->fLife; }

    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    Va2Vehicle* m_pVehicle = nullptr;
    Va2VehicleBreakables* m_pBreakables = nullptr;
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> m_pModel;
    bool m_bStarted = false;
};


} // namespace Va2Test
