#pragma once
// A HUD list drawn in the 3D view: its children are placed by a world matrix (the in-car
// display at the car's dashboard, a menu panel in front of the camera).
#include "platform/gui/HudWidgets.h"
#include "platform/math/Matrix34.h"

namespace Brenmor::Graphics {

class HudList3D : public HudItemList {
public:
    explicit HudList3D(const Math::Matrix34& matrix = Math::Matrix34::Identity()) : m_matrix(matrix) {}
    size_t SizeOf() const override { return sizeof(HudList3D); }

    void SetMatrix(const Math::Matrix34& matrix) { m_matrix = matrix; }
    const Math::Matrix34& GetMatrix() const { return m_matrix; }
    // An engine value of the list (a field of view for menu panels).
    void SetValue(float fValue) { m_fValue = fValue; }
    float GetValue() const { return m_fValue; }
    // How the engine projects the list's nodes (3: in the world, facing the camera).
    void SetProjectionMode(int iMode) { m_iProjectionMode = iMode; }
    int GetProjectionMode() const { return m_iProjectionMode; }

private:
    Math::Matrix34 m_matrix;
    float m_fValue = 0.f;
    int m_iProjectionMode = 0;
};

} // namespace Brenmor::Graphics
