// Program entry of the headless game: prepare the engine, build the game-engine
// object, hand the command line to the engine's run loop, tear down. The process ends
// with the run loop's exit status (0..4, listed by `qor --help`), never a raw engine code:
// the shell keeps only the low 8 bits, so 0x10000 would read as success.
#include <csignal>
#include <cstdio>

#include "game/app/QorGameEngine.h"

namespace {

int MainRoutine(int argc, char** argv, Brenmor::GenericStartupParameters* pParameters)
{
    QMUGameEngine::PreRun("", "QOR5", "Levels\\INTROMOVIE.PLM");
    int iStatus = Brenmor::Game::EXIT_STATUS_OK;
    {
        QorGameEngine gameEngine;
        iStatus = QMUGameEngine::Run(argc, argv, pParameters);
        QMUGameEngine::PostRun();
    }
    return iStatus;
}

} // namespace

int main(int argc, char** argv)
{
    // The run's story reaches a pipe or a file line by line, as it happens: another program
    // (a test, a second player's script) may be waiting for a line while the game still runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A file that reaches the user's size limit fails its write (the log or the save then says
    // so and the run fails) rather than killing the game without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    Brenmor::GenericStartupParameters parameters;
    return MainRoutine(argc, argv, &parameters);
}
