// The game's garage setup: the gravel heights after the base sliders, and the presets that
// pick the ride heights for the fitted tyres.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/vehicle/QorGarageSetupInfosMenu.h"

using namespace Brenmor;
using namespace QorTest;
using K = Core::MemberValueKind;

namespace {

// The test never calls ReadFromVehicle itself, so the 0.3 and 0.35 checked after the tarmac preset
// reach the car only through this override.
class GarageProbe : public QorGarageSetupInfosMenu {
public:
    using QorGarageSetupInfosMenu::QorGarageSetupInfosMenu;
    // Stands in for reading the car: the heights the car was built with.
    void ReadFromVehicle() override
    {
        m_frontHeight = RangedFloat(0.3f, 0.3f, 0.1f, 0.f);
        m_rearHeight = RangedFloat(0.35f, 0.35f, 0.1f, 0.f);
        // Both heights and the flag are set before the base call, so the base code runs with them
        // already in place.
        m_bInitialised = true;
        QorGarageSetupInfosMenu::ReadFromVehicle();
    }
};

} // namespace

TEST(QorGarageSetupInfosMenuPropertyTable, GravelHeightsOnly)
{
    const PropertyRow kRows[] = {
        {"Front Height Gravel", K::RelativeRangedFloat, "0 0 0 0"},
        {"Rear Height Gravel", K::RelativeRangedFloat, "0 0 0 0"},
    };
    PropertyTableOptions<QorGarageSetupInfosMenu> options;
    options.pForms = "aa";
    CheckPropertyTable<QorGarageSetupInfosMenu>(kRows, options);
    EXPECT_EQ(Core::TypeInfoTraits<QorGarageSetupInfosMenu>::GetTypeInfo()->GetParent(),
              Core::TypeInfoTraits<Va2GarageSetupInfos>::GetTypeInfo());
}

TEST(QorGarageSetupInfosMenu, PresetsPickTheHeightsOfTheFittedTyres)
{
    GameServices::Actor* pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Car"));
    GameServices::CreationDesc desc;
    GarageProbe* pGarage = new GarageProbe(*pActor, desc);
    pActor->AddComponent(pGarage);
    // Each gravel height is 0.1 above the height the car was built with, 0.4 against 0.3 and 0.45
    // against 0.35, so every check below can tell which set was picked.
    pGarage->SetFrontHeightGravel(Core::RelativeRangedFloat(0.4f, 0.4f, 0.1f, 0.f));
    pGarage->SetRearHeightGravel(Core::RelativeRangedFloat(0.45f, 0.45f, 0.1f, 0.f));

    EXPECT_EQ(pGarage->ApplyPreset(QorTyreType(QorTyreType::TYPE_GRAVEL)), 1);
    EXPECT_EQ(pGarage->m_frontHeight, Core::RelativeRangedFloat(0.4f, 0.4f, 0.1f, 0.f));
    EXPECT_EQ(pGarage->m_rearHeight, Core::RelativeRangedFloat(0.45f, 0.45f, 0.1f, 0.f));
    // Tarmac comes straight after gravel on purpose: getting 0.3 and 0.35 back shows that the
    // gravel preset left the car's own heights recoverable.
    EXPECT_EQ(pGarage->ApplyPreset(QorTyreType(QorTyreType::TYPE_TARMAC)), 0);
    EXPECT_EQ(pGarage->m_frontHeight, Core::RelativeRangedFloat(0.3f, 0.3f, 0.1f, 0.f));
    EXPECT_EQ(pGarage->m_rearHeight, Core::RelativeRangedFloat(0.35f, 0.35f, 0.1f, 0.f));
    // Snow returns its own index, 2, yet uses the gravel heights. The tarmac preset before it put
    // the front back to 0.3, so 0.4 cannot be left over from the first call.
    EXPECT_EQ(pGarage->ApplyPreset(QorTyreType(QorTyreType::TYPE_SNOW)), 2);
    EXPECT_EQ(pGarage->m_frontHeight, Core::RelativeRangedFloat(0.4f, 0.4f, 0.1f, 0.f));
    GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
}
