#include "game/hud/QorHUDRanking.h"

QorHUDRanking::QorHUDRanking() = default;

QorHUDRanking::~QorHUDRanking() = default;

int QorHUDRanking::Init(Brenmor::Graphics::FlashRenderer* pBoard)
{
    m_pBoard = pBoard;
    return 0;
}
