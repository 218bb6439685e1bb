#pragma once
// The ranking board of a stage: the race players with their time, gap to the first,
// position, flag and car maker, drawn into the HUD's own scene once the local player has
// finished (or at any time for a spectator of a network race). A menu inside the HUD.
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/QMUMenuBase.h"

class QorHUDRanking : public QMUMenuBase {
public:
    QorHUDRanking();
    ~QorHUDRanking() override;

    // Keeps the board (the HUD root) and builds the cells. 0 or the failing status.
    int Init(Brenmor::Graphics::FlashRenderer* pBoard);

private:
    Brenmor::Graphics::FlashRendererPtr m_pBoard;
};
