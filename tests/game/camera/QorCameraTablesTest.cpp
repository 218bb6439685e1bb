// Property tables of the game's camera components.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/camera/QorCameraModeMgr.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorScenaricCameraMgr.h"

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

TEST(QorCameraTables, Properties)
{
    // The pForms strings below hold one letter per row, so a property added to a table needs a
    // letter there too.
    const PropertyRow views[] = {
        {"Cameras File", K::String, "DATA:/TUNING/Car/Volkswagen_Polo_Qor_2014/GameViewCameras.cfg"},
    };
    CheckPropertyTable<QorGameCameraViews>(views, PropertyTableOptions<QorGameCameraViews>{.pForms = "f"});
    const PropertyRow director[] = {
        {"MinTimeRandom", K::Float, "5"},
        {"MaxTimeRandom", K::Float, "10"},
    };
    CheckPropertyTable<QorScenaricCameraMgr>(director, PropertyTableOptions<QorScenaricCameraMgr>{.pForms = "ff"});
    const PropertyRow tool[] = {
        {"PositionOffset", K::Vector3, "0 0 0"},
        {"TargetOffset", K::Vector3, "0 0 0"},
        {"Vehicle", K::EntityProperty, ""},
    };
    CheckPropertyTable<QorCameraTargetOffsetTool>(tool, PropertyTableOptions<QorCameraTargetOffsetTool>{.pForms = "fff"});
    // An empty span states that this manager is expected to have no properties in its table.
    CheckPropertyTable<QorCameraModeMgr>(std::span<const PropertyRow>());
}

TEST(QorCameraTables, DirectorStartsAutomaticWithoutTheTopViewInItsOrder)
{
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    {
        // The inner block ends the director's life before the factory's, and lets the check after
        // it see the singleton pointer cleared by destruction.
        QorScenaricCameraMgr director(*factory.CreateActor(StringId("Director")), desc);
        EXPECT_EQ(QorScenaricCameraMgr::s_pSingletonInstance, &director);
        EXPECT_TRUE(director.m_bAutomatic);
        // The order holds indices into m_tvViews. Top sits at index 8 and the order ends at 7, so
        // the view exists but is left out of the director's starting order.
        EXPECT_EQ(director.m_tvOrder, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(director.m_tvViews.at(8), QorGameCameraViewId::Top);
        EXPECT_EQ(director.m_choiceViews.at(3), QorGameCameraViewId::Cockpit);
    }
    EXPECT_EQ(QorScenaricCameraMgr::s_pSingletonInstance, nullptr);
    QorGameCameraViews views(*factory.CreateActor(StringId("Car")), desc);
    // Index 0 would already be the first view in the list, so -1 stands for no mounted view
    // selected.
    EXPECT_EQ(views.m_iCurrentView, -1);
}
