/*
 * Stores the mode's name, null as empty, and detaches it on destruction.
 */
#include "platform/camera/QMUCameraMode.h"

#include "platform/camera/QMUCamera.h"

QMUCameraMode::QMUCameraMode(const char* pName) : m_name(pName ? pName : "") {}

QMUCameraMode::~QMUCameraMode()
{
    if (m_pCamera)
        m_pCamera->Detach(this);
}
