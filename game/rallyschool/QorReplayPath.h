#pragma once
// The ribbon drawn along a recorded lesson replay: model pieces repeated along the driven
// path, chosen by the pedal state of each stretch.
//
// Two modes, fixed when the component is made: in the editor it builds the ribbon from the
// lesson's replay whenever it starts or a property changes and saves it as a road file;
// in the game it only loads that file.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/CatmullSpline.h"
#include "platform/object/ComponentBases.h"
#include "platform/object/ValueTypes.h"
#include "platform/render/RoadResource.h"

namespace Brenmor::Graphics {
class Mesh;
}

class QorReplayPath : public Brenmor::GameServices::RenderEntity {
    QMU_DECLARE_COMPONENT(QorReplayPath, Brenmor::GameServices::RenderEntity)

public:
    // Pedal states, also the index of the piece drawn for them.
    enum PedalState : int { PEDAL_ACCELERATE = 0, PEDAL_NONE = 1, PEDAL_HANDBRAKE = 2, PEDAL_BRAKE = 3 };
    static constexpr float kMinPointDistanceSq = 0.001f; // m^2 between two points of the path
    static constexpr float kFitTolerance = 0.001f;       // m a piece may pass its limit by
    static constexpr float kTexcoordScale = 4095.875f;   // pedal fraction to a 16-bit texture value
    // A path walked in pieces of a few millimetres would never end: past this many pieces the
    // sequence stops.
    static constexpr size_t kMaxPieces = 65536;

    QorReplayPath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorReplayPath() override;

    void LoadResources(Brenmor::GameServices::CreationDesc& desc, Brenmor::Core::SerializationContext& context) override;
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int PostUpdate(Brenmor::Game::GameContext& context) override;
    void OnPropertyModified(const Brenmor::StringId& name) override;
    void SetVisible(bool bVisible) override;
    // Shadow casting of the built mesh follows "CastShadow".
    void UpdateRenderFlags();
    Brenmor::Graphics::GraphNode* GetNode() const { return m_pNode.Get(); }
    Brenmor::Graphics::Mesh* GetMesh() const { return m_pMesh.Get(); }
    const Brenmor::Graphics::RoadResource* GetRoadResource() const { return m_pRoad.Get(); }

    // ---- Building blocks of the ribbon ----
    // Length of a piece: the largest y of its nodes named with "OUT", else its mesh's own length.
    static float ModelLength(const Brenmor::Graphics::MeshModel& model);
    // The pedal state of an input point (accelerate, brake, handbrake).
    static int GetPedalState(const Brenmor::Math::Vector3& input);
    // "DATA:/" (bData) or "COMMON:/", then LEVELS/<level name>/ROADS/<actor>.PRO.
    static std::string GetRoadFilePath(bool bData, const std::string& sLevelPath, const std::string& sActorName);
    std::string GetRoadFilePath(bool bData) const;
    // Builds the two paths from a replay's samples: positions of the car, inputs (accelerate,
    // brake, handbrake) of its driver. False when there is no position.
    bool BuildPaths(const std::vector<Brenmor::Math::Vector3>& positions,
                    const std::vector<Brenmor::Math::Vector3>& inputs);
    // Loads the replay "Replay" with the lesson car started, builds the paths from the car's
    // recorded positions and its driver's inputs, then the ribbon. 0, or a failure status
    // with no ribbon left.
    int BuildFromReplay(Brenmor::GameServices::Actor& car);
    // Lays the ribbon over the built paths with the loaded middle models, then makes its
    // node and saves it. 0, or a failure status with no ribbon left.
    int BuildRibbon();
    void ChooseMiddleModels();
    // Lays copies of the model from fFrom while they end before fTo; fLaidTo receives where
    // the last one ends.
    int LayModel(const Brenmor::Graphics::MeshModel& model, bool bBent, float fSegmentLength, float fFrom, float fTo,
                 float& fLaidTo);
    // The target followed by the source's vertices transformed for distance fStart.
    int AppendGeometry(Brenmor::Graphics::MeshGeometry& target, const Brenmor::Graphics::MeshGeometry& source,
                       const Brenmor::Graphics::VertexDeclaration& declaration, float fStart, bool bBent);
    // Writes uCount vertices of the layout into pOut, placed along the path from fStart.
    int TransformVertices(const Brenmor::Graphics::VertexDeclaration& declaration, const uint8_t* pIn,
                          uint32_t uCount, uint8_t* pOut, float fStart, bool bBent);
    int CreateMeshNode();
    // Node, mesh and resource let go of.
    void ReleaseRibbon();
    // Loads the nodes and geometry of every middle model.
    void ReloadMiddleModels();

    // Pieces by pedal state: 0 accelerating, 1 no pedal, 2 handbrake, 3 brake.
    std::vector<Brenmor::GameServices::Model> m_middleModels;
    std::string m_sReplay;          // the lesson's replay file
    float m_fNormalOffset = -0.05f; // m along each vertex normal
    float m_fPrecision = 0.2f;      // sampling step of the path, >= 0
    float m_fWidthScale = 1.f;      // factor on the pieces' width, >= 0
    bool m_bCastShadow = false;
    float m_fSrcRoadWidth = 0.f;    // m, measured from the first piece
    float m_fRoadDistance = 0.f;    // m of path covered by the ribbon

    bool m_bLoadMode = false;
    std::unique_ptr<Brenmor::GameServices::CatmullSpline> m_pPositionPath;
    std::unique_ptr<Brenmor::GameServices::CatmullSpline> m_pInputPath; // (accelerate, brake, handbrake) a point
    float m_fFirstPieceLength = 0.f; // m
    float m_fLastPieceLength = 0.f;  // m
    std::vector<float> m_middleLengths; // m, 0 for a model that did not load
    std::vector<int> m_sequence;    // middle-model index of each piece
    bool m_bMeasuringWidth = false;
    bool m_bBuilding = false;
    // Nodes and geometry of each middle model, in the list's order.
    std::vector<Brenmor::Graphics::MeshModel> m_loadedModels;

private:
    // Steps of a rebuild from the lesson's replay; nothing in load mode.
    void _RebuildRoad();
    // The input point recorded where the position path's point at or before the distance was.
    Brenmor::Math::Vector3 InputAtDistance(float fDistance) const;
    bool IsUsableModel(size_t uIndex) const;

    Brenmor::StrongPtr<Brenmor::Graphics::RoadResource> m_pRoad;
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> m_pNode;
    Brenmor::StrongPtr<Brenmor::Graphics::Mesh> m_pMesh;
};
