#include "services/platformd/PlatformServer.h"

int main() { return 1; }
