// Program entry of the headless game.
#include "platform/core/Log.h"

int main(int argc, char** argv)
{
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "qor started");
    return 0;
}
