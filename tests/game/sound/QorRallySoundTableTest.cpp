/*
 * Checks that the rally sound component exposes six properties with the expected kinds and default
 * texts, and that building it registers it as the shared instance with order 10.
 */
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/sound/QorRallySound.h"

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

TEST(QorRallySoundTable, Properties)
{
    const PropertyRow rows[] = {
        {"Event Bank", K::String, ""},
        {"Event", K::String, ""},
        {"Use Rain Event", K::Bool, "true"},
        {"Min Trees Reverb", K::Float, "0"},
        {"Max Trees Reverb", K::Float, "1"},
        {"Trees Reverb Height Threshold", K::Float, "14"},
    };
    CheckPropertyTable<QorRallySound>(rows, PropertyTableOptions<QorRallySound>{.pForms = "ffffff"});
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    {
        // The inner scope destroys the component first, so the last check sees the pointer its
        // destruction cleared.
        QorRallySound sound(*factory.CreateActor(StringId("Ambience")), desc);
        EXPECT_EQ(QorRallySound::s_pInstance, &sound);
        EXPECT_EQ(sound.GetOrder(), 10);
    }
    EXPECT_EQ(QorRallySound::s_pInstance, nullptr);
}
