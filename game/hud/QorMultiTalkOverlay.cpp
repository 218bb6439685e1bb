#include "game/hud/QorMultiTalkOverlay.h"

QorMultiTalkOverlay* QorMultiTalkOverlay::Create() { return new QorMultiTalkOverlay(); }

void QorMultiTalkOverlay::Release()
{
    for (bool& bTalking : m_abTalking)
        bTalking = false;
    // [gui] unlink the overlay's HUD node.
}

void QorMultiTalkOverlay::Update() {}
