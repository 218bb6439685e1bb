/*
 * Creates the shared callback whose Invoke does nothing but return 0.
 */
#include "platform/gui/DummyCallback.h"

namespace Brenmor {

CallbackPtr DummyCallback::s_GlobalDummyCallback(new DummyCallback());

} // namespace Brenmor
