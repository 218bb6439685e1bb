#include "game/race/QorDrivingInputHandler.h"

QorDrivingInputHandler* QorDrivingInputHandler::s_pInstance = nullptr;

int QorDrivingInputHandler::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorDrivingInputHandler();
    return 0;
}

int QorDrivingInputHandler::Destroy() { return 0; }

void QorDrivingInputHandler::Update() {}
