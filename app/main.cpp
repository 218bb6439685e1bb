// Program entry of the headless game: prepare the engine, build the game-engine
// object, hand the command line to the engine's run loop, tear down.
#include "game/app/QorGameEngine.h"

namespace {

int MainRoutine(int argc, char** argv, Brenmor::GenericStartupParameters* pParameters)
{
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    int iResult = 0;
    {
        QorGameEngine gameEngine;
        iResult = QMUGameEngine::Run(argc, argv, pParameters);
        QMUGameEngine::PostRun();
    }
    return iResult;
}

} // namespace

int main(int argc, char** argv)
{
    Brenmor::GenericStartupParameters parameters;
    return MainRoutine(argc, argv, &parameters);
}
