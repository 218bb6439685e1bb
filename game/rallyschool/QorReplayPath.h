#pragma once
// The ribbon drawn along a recorded lesson replay: model pieces repeated along the driven
// path, chosen by the pedal state of each stretch.
#include <string>
#include <vector>

#include "platform/object/ComponentBases.h"
#include "platform/object/ValueTypes.h"

class QorReplayPath : public Brenmor::GameServices::RenderEntity {
    QMU_DECLARE_COMPONENT(QorReplayPath, Brenmor::GameServices::RenderEntity)

public:
    QorReplayPath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorReplayPath() override;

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
    float m_fFirstPieceLength = 0.f;
    float m_fLastPieceLength = 0.f;
    std::vector<float> m_middleLengths;
    std::vector<int> m_sequence;    // middle-model index of each piece
};
