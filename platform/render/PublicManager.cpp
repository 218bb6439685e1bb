/*
 * Keeps one process-wide actor limit in a file-local variable; negative settings become 0, and
 * Reset restores the default of 30.
 */
#include "platform/render/PublicManager.h"

namespace Brenmor::GameServices {
namespace {
int s_iMaxActors = PublicManager::kDefaultMaxActors; // main thread only
}

int PublicManager::GetMaxActors() { return s_iMaxActors; }
void PublicManager::SetMaxActors(int iMaxActors) { s_iMaxActors = iMaxActors < 0 ? 0 : iMaxActors; }
void PublicManager::Reset() { s_iMaxActors = kDefaultMaxActors; }

} // namespace Brenmor::GameServices
