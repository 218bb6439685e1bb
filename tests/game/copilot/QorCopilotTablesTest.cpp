// Property tables of the co-driver components, and the note-choice rules of the triggers.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/copilot/QorCopilotDrivingReaction.h"
#include "game/copilot/QorCopilotTrigger.h"
#include "game/copilot/QorPaceNotesBuilder.h"

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

TEST(QorCopilotTriggerActionTable, Properties)
{
    const PropertyRow rows[] = {
        {"Show Simple Distances", K::Bool, "false"},
        {"Simple Co-driver Info", K::DynamicStringEnum},
        {"Simple Switch Info Distances", K::FloatVector, ""},
        {"Show Elaborated Distances", K::Bool, "false"},
        {"Elaborated Co-driver Info", K::DynamicStringEnum},
        {"Elaborated Switch Info Distances", K::FloatVector, ""},
        {"Show Advanced Distances", K::Bool, "false"},
        {"Advanced Co-driver Info", K::DynamicStringEnum},
        {"Advanced Switch Info Distances", K::FloatVector, ""},
    };
    // pForms holds one letter per row, in row order: f for each of the three switches, a for each
    // note choice and distance list. A new property needs both a row and a letter.
    CheckPropertyTable<QorCopilotTriggerAction>(rows, PropertyTableOptions<QorCopilotTriggerAction>{.pForms = "faafaafaa"});
    // The trigger itself has only the engine trigger's table.
    Brenmor::GameServices::TriggerBase::RegisterMembers();
    const Brenmor::Core::MemberMap* pTriggerMap =
        Brenmor::Core::TypeInfoTraits<Brenmor::GameServices::TriggerBase>::GetTypeInfo()->GetMemberMap();
    ASSERT_NE(pTriggerMap, nullptr);
    // The expected rows are read from the base class's live table, so a property added to
    // TriggerBase needs no edit here, while one added to QorCopilotTrigger itself makes the
    // comparison fail.
    std::vector<PropertyRow> triggerRows;
    for (size_t i = 0; i < pTriggerMap->GetCount(); ++i)
        triggerRows.push_back({pTriggerMap->Get(i)->GetName().c_str(), pTriggerMap->Get(i)->GetValueKind()});
    CheckPropertyTable<QorCopilotTrigger>(triggerRows);
}

// Runs the trigger action against a small pace-note table of its own. Left3 has one sound but
// three signs and Square2 one sound but two signs, so a list sized by the wrong column would show.
// The table is a singleton, so TearDown empties it to keep these notes out of other tests.
class QorCopilotChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QorPaceNoteTable::GetInstance().SetElements(
            {{"_None"}, {"Left3", {"l3.wav"}, {"L", "3", "!"}}, {"Square2", {"sq.wav"}, {"SQ", "R"}}});
    }
    void TearDown() override { QorPaceNoteTable::GetInstance().SetElements({}); }

    std::string Get(const char* pName)
    {
        std::string text;
        m_action.GetPropertyAsText(StringId(pName), text);
        return text;
    }
    // Returns 0 when the text is accepted, and something else when, for example, the note name is
    // not in the table.
    int Set(const char* pName, const char* pText) { return m_action.SetPropertyFromText(StringId(pName), pText); }

    Brenmor::GameServices::ObjectFactory m_factory;
    Brenmor::GameServices::CreationDesc m_desc;
    // Must stay below the factory and the description, which its initialiser uses. It is also
    // built before SetUp fills the note table, so its first choices are made without these notes.
    QorCopilotTriggerAction m_action{*m_factory.CreateActor(StringId("Note")), m_desc};
};

// A chosen note sizes its list to the note's sign count, kept values first, new ones 0,
// and asks the editor to refresh the actor.
TEST_F(QorCopilotChoiceTest, ChoosingANoteSizesItsDistanceList)
{
    EXPECT_EQ(Get("Simple Co-driver Info"), "_None");
    // Accepted although "_None" is chosen and has no signs. Choosing Left3 next must keep this
    // 12.5 and pad the list with zeros to three values.
    ASSERT_EQ(Set("Simple Switch Info Distances", "12.5"), 0);
    ASSERT_EQ(Set("Simple Co-driver Info", "Left3"), 0);
    EXPECT_EQ(Get("Simple Co-driver Info"), "Left3");
    EXPECT_EQ(Get("Simple Switch Info Distances"), "12.5 0 0");
    // One list edit and one choice have been made by now, so a count of 1 shows that the list edit
    // alone asks for no refresh.
    EXPECT_EQ(m_action.GetEditorRefreshCount(), 1);
    // The simple list is then taken whatever its length.
    ASSERT_EQ(Set("Simple Switch Info Distances", "1 2 3 4 5"), 0);
    EXPECT_EQ(Get("Simple Switch Info Distances"), "1 2 3 4 5");
}

// The elaborated and advanced lists are only taken at the chosen note's sign count.
TEST_F(QorCopilotChoiceTest, ElaboratedAndAdvancedListsMustMatchTheNote)
{
    for (const char* pLevel : {"Elaborated", "Advanced"}) {
        SCOPED_TRACE(pLevel);
        const std::string info = std::string(pLevel) + " Co-driver Info";
        const std::string list = std::string(pLevel) + " Switch Info Distances";
        ASSERT_EQ(Set(info.c_str(), "Square2"), 0);
        EXPECT_EQ(Get(list.c_str()), "0 0");
        // Three values for a two-sign note: the return code is left unchecked, and reading the
        // list back shows that the zeros stayed.
        Set(list.c_str(), "5 10 15");
        EXPECT_EQ(Get(list.c_str()), "0 0");
        Set(list.c_str(), "5 10");
        EXPECT_EQ(Get(list.c_str()), "5 10");
    }
}

// A choice outside the pace-note table (from Lua, say) changes nothing.
TEST_F(QorCopilotChoiceTest, AChoiceOutsideTheTableIsIgnored)
{
    ASSERT_EQ(Set("Advanced Co-driver Info", "Left3"), 0);
    // The table holds three names, so the valid indices are 0 to 2 and 7 points at none of them.
    Brenmor::Core::DynamicStringEnum outside(QorPaceNoteTable::GetInstance().GetNames(), 7);
    // Calling the setter directly skips the text lookup, so the setter has to check the index
    // itself. The text route, tried last with an unknown name, must report failure.
    m_action.SetAdvancedInfo(outside);
    EXPECT_EQ(Get("Advanced Co-driver Info"), "Left3");
    EXPECT_EQ(Get("Advanced Switch Info Distances"), "0 0 0");
    EXPECT_NE(Set("Advanced Co-driver Info", "Hairpin"), 0);
}

TEST(QorCopilotDrivingReactionTable, Properties)
{
    // The names are lookup keys and must match to the character, including the space at the end of
    // "Max Erratic Time ". The defaults also feed the numbers in the driving reaction test, such
    // as 72 km/h * 0.1 = 7.2.
    const PropertyRow rows[] = {
        {"Copilot Values", K::Category},
        {"Coolness Base Time", K::Float, "10"},
        {"Coolness Time Per Level", K::Float, "2.5"},
        {"Cooldown Base Time", K::Float, "1"},
        {"Cooldown Time Per Level", K::Float, "0.25"},
        {"Max Erratic Time ", K::Float, "30"},
        {"", K::Category},
        {"Erratic Driving Values", K::Category},
        {"Offroad Time Factor", K::Float, "1.5"},
        {"Air Time Factor", K::Float, "10"},
        {"Reverse Time Factor", K::Float, "5"},
        {"Min Driving Speed", K::Float, "5"},
        {"", K::Category},
        {"Collision Effect Values", K::Category},
        {"Collision Speed Factor", K::Float, "0.1"},
        {"Min Dynamic Collision Value", K::Float, "2.5"},
        {"Max Dynamic Collision Value", K::Float, "5"},
        {"Min Static Collision Value", K::Float, "5"},
        {"Max Static Collision Value", K::Float, "10"},
        {"", K::Category},
    };
    // The category rows take a dash in pForms and the float rows an f, 20 characters for 20 rows.
    CheckPropertyTable<QorCopilotDrivingReaction>(rows, PropertyTableOptions<QorCopilotDrivingReaction>{.pForms = "-fffff--ffff--fffff-"});
}

TEST(QorPaceNotesBuilderTable, Properties)
{
    const PropertyRow rows[] = {
        {"SS", K::Int, "0"},
        {"Spline", K::EntityProperty, ""},
        {"Rebuild", K::Callback},
        {"Reload", K::Callback},
    };
    CheckPropertyTable<QorPaceNotesBuilder>(rows, PropertyTableOptions<QorPaceNotesBuilder>{.pForms = "ffcc"});
    const Brenmor::Core::MemberMap& map = *Brenmor::Core::TypeInfoTraits<QorPaceNotesBuilder>::GetTypeInfo()->GetMemberMap();
    // Indices count from 0, so 2 is Rebuild and 3 is Reload; a property inserted before them would
    // shift both checks. The two callbacks differ on purpose: only Rebuild carries the 0x10 flag.
    EXPECT_EQ(map.Get(2)->GetFlags(), 0x10u);
    EXPECT_EQ(map.Get(3)->GetFlags(), 0u);
}
