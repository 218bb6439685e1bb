#pragma once
// Adding a component to a test actor the way a level load does.
#include <gtest/gtest.h>

#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

namespace TestSupport {

// Creates the component of the named type on the actor and runs its post-init; the test fails
// (and gets null) when the factory does not know the type.
template <typename T>
T* MakeComponent(Brenmor::GameServices::ObjectFactory& factory, Brenmor::GameServices::Actor* pActor, const char* pType)
{
    Brenmor::GameServices::CreationDesc desc;
    Brenmor::GameServices::Component* pComponent = factory.CreateComponent(*pActor, pType, desc);
    EXPECT_NE(pComponent, nullptr);
    if (pComponent)
        pComponent->PostObjectInit(desc);
    return static_cast<T*>(pComponent);
}

} // namespace TestSupport
