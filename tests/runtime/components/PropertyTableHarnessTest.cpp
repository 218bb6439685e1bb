// The shared property-table harness run over a small component whose setters follow the
// usual rules: clamped rows, a category, a callback, and setters that push into the setting
// tree once the settings are declared and while the component-skip flag is set.
#include <gtest/gtest.h>

#include <gtest/gtest-spi.h>

#include "components/PropertyTableHarness.h"
#include "platform/object/Component.h"

namespace {

using namespace Brenmor;
using namespace Brenmor::GameServices;
using namespace QorTest;
using K = Core::MemberValueKind;

// Checks a property-table harness against a small probe component whose table is known.
// RegisterMembers builds the real table and kProbeRows states the same table by hand;
// CheckPropertyTable compares the two, which must agree as they stand and disagree once a row is
// edited. The setters also push values into the setting tree, but only after PostObjectInit has
// set m_bDeclared and while the component-skip flag is up. DeclaredAtCreation sets m_bDeclared in
// the creator instead, so that the harness has an early push to report.
class HarnessProbe : public Component {
    QMU_DECLARE_COMPONENT(HarnessProbe, Component)

public:
    HarnessProbe(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    int PostObjectInit(CreationDesc&) override
    {
        // For the owner "ProbeActor" this gives "ProbeActor.Probe", the prefix ProbeOptions states
        // by hand; the two must stay equal or the pushed keys miss the expected ones.
        m_sPrefix = std::string(GetOwner()->GetName().c_str()) + ".Probe";
        m_bDeclared = true;
        return 0;
    }
    // Shared by the Speed and Offset rows, so the row's name picks what is pushed. Offset goes out
    // as three floats, under its key with .x, .y and .z added.
    void Push(const StringId& name)
    {
        // The flag is tested first, so a write before PostObjectInit returns without touching the
        // game context.
        if (!m_bDeclared || !Game::GameContext::s_pInstance->IsComponentSkip())
            return;
        Va2SettingMgr& settings = *Va2SettingMgr::GetInstance();
        if (name == StringId("Speed")) {
            settings.SetFloat(settings.GetID(m_sPrefix + ".Speed"), m_fSpeed);
        } else if (name == StringId("Offset")) {
            settings.SetFloat(settings.GetID(m_sPrefix + ".Offset.x"), m_offset.x);
            settings.SetFloat(settings.GetID(m_sPrefix + ".Offset.y"), m_offset.y);
            settings.SetFloat(settings.GetID(m_sPrefix + ".Offset.z"), m_offset.z);
        }
    }
    std::vector<float> GetRefs() const { return m_refs; }
    void SetRefs(const std::vector<float>& refs)
    {
        // Stored before the guard, so a write that may not push is still kept.
        m_refs = refs;
        if (!m_bDeclared || !Game::GameContext::s_pInstance->IsComponentSkip())
            return;
        Va2SettingMgr& settings = *Va2SettingMgr::GetInstance();
        // Element 0 goes to "ProbeActor.Probe.Ref.0"; an empty list pushes nothing.
        for (size_t i = 0; i < refs.size(); ++i)
            settings.SetFloat(settings.GetID(m_sPrefix + ".Ref." + std::to_string(i)), refs[i]);
    }
    bool GetOn() const { return m_bOn; }
    void SetOn(const bool& b)
    {
        m_bOn = b;
        if (m_bDeclared && Game::GameContext::s_pInstance->IsComponentSkip())
            Va2SettingMgr::GetInstance()->SetInt(Va2SettingMgr::GetInstance()->GetID(m_sPrefix + ".On"), b ? 1 : 0);
    }
    void Reset() {}

    // These starting values must match the default texts in kProbeRows.
    float m_fSpeed = 2.f;
    float m_fGrip = 1.f;
    int m_iGear = 3;
    Math::Vector2 m_point{0.5f, 1.f};
    Math::Vector3 m_offset;
    std::vector<float> m_refs;
    bool m_bOn = true;
    std::string m_sPrefix;
    bool m_bDeclared = false;
};

QMU_IMPLEMENT_TYPE(HarnessProbe, "HarnessProbe", Component)

void HarnessProbe::RegisterMembers()
{
    Core::MemberTable<HarnessProbe> t;
    // Rows are added only to a new table, so a repeated call does not add them twice.
    if (!t.IsNew())
        return;
    t.Clamped("Speed", &HarnessProbe::m_fSpeed, 0.0, 10.0, &HarnessProbe::Push).DeclareSettingKey("%s.Speed");
    t.BeginCategory("Grip");
    // The trailing space tells this row from the category "Grip" opened just above.
    t.NotNegative("Grip ", &HarnessProbe::m_fGrip);
    t.Clamped("Gear", &HarnessProbe::m_iGear, -1, 6);
    // Component 1, the y, gets its own upper bound of 2.5 while x stays within 0 to 1.
    t.Clamped("Point", &HarnessProbe::m_point, 0.0, 1.0).DeclareClamp(1, 0.0, 2.5);
    t.EndCategory();
    t.Clamped("Offset", &HarnessProbe::m_offset, -5.0, 5.0, &HarnessProbe::Push).DeclareSettingKey("%s.Offset");
    t.Accessor("Refs", &HarnessProbe::GetRefs, &HarnessProbe::SetRefs).DeclareSettingKey("%s.Ref.%d");
    t.Accessor("On", &HarnessProbe::GetOn, &HarnessProbe::SetOn).DeclareSettingKey("%s.On");
    t.Callback("Reset", &HarnessProbe::Reset);
}

// Same order as in RegisterMembers; the category with an empty name matches EndCategory.
// ReportsMismatches edits rows 0, 2, 3 and 4 by position, so a row inserted early shifts its
// cases.
const PropertyRow kProbeRows[] = {
    {"Speed", K::Float, "2.0", 0, 10, "%s.Speed"},
    {"Grip", K::Category},
    {"Grip ", K::Float, "1", 0, kOpen},
    {"Gear", K::Int, "3", -1, 6},
    {"Point", K::Vector2, "0.5 1", 0, 1, nullptr, 0, 2.5},
    {"", K::Category},
    {"Offset", K::Vector3, "0 0 0", -5, 5, "%s.Offset"},
    {"Refs", K::FloatVector, "", kNoClamp, kNoClamp, "%s.Ref.%d"},
    {"On", K::Bool, "true", kNoClamp, kNoClamp, "%s.On"},
    {"Reset", K::Callback},
};

PropertyTableOptions<HarnessProbe> ProbeOptions()
{
    PropertyTableOptions<HarnessProbe> options;
    options.pActorName = "ProbeActor";
    options.sSettingPrefix = "ProbeActor.Probe";
    return options;
}

} // namespace

TEST(PropertyTableHarness, MatchingTablePasses)
{
    CheckPropertyTable<HarnessProbe>(kProbeRows, ProbeOptions());
}

// The failures a check reports, intercepted so the test can look at them.
template <typename F>
std::string FailuresOf(F check)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Runs while the fake reporter is in scope; once the block ends, failures count against
        // the running test again.
        check();
    }
    std::string text;
    for (int i = 0; i < results.size(); ++i)
        text += std::string(results.GetTestPartResult(i).message()) + "\n";
    return text;
}

// A probe whose settings count as declared from its creation: it pushes too early.
struct DeclaredAtCreation : ComponentCreator<HarnessProbe> {
    Component* Create(Actor& actor, CreationDesc& desc) override
    {
        auto* p = new HarnessProbe(actor, desc);
        // Set by hand because PostObjectInit has not run yet; without it an early push would build
        // keys with no prefix.
        p->m_sPrefix = "ProbeActor.Probe";
        p->m_bDeclared = true;
        return p;
    }
};

// The harness itself must catch wrong names, defaults, clamps and keys, and early pushes.
TEST(PropertyTableHarness, ReportsMismatches)
{
    struct Case {
        void (*edit)(PropertyRow* rows);
        const char* pExpected;
    };
    // Each edit makes one row disagree with the table, such as an upper bound of 12 for Speed
    // where the table clamps at 10, and pExpected is a piece of the failure it must cause.
    const Case cases[] = {
        {[](PropertyRow* rows) { rows[2].pName = "Grip"; }, "Grip "},
        {[](PropertyRow* rows) { rows[3].kind = K::Float; }, "kind of"},
        {[](PropertyRow* rows) { rows[3].pDefault = "4"; }, "default"},
        {[](PropertyRow* rows) { rows[0].dHigh = 12; }, "after writing"},
        {[](PropertyRow* rows) { rows[4].dHighY = 2; }, "after writing"},
        {[](PropertyRow* rows) { rows[0].pSettingKey = "%s.Other"; }, "not pushed"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one edit from showing up in the next.
        PropertyRow rows[std::size(kProbeRows)];
        std::copy(std::begin(kProbeRows), std::end(kProbeRows), rows);
        c.edit(rows);
        EXPECT_NE(FailuresOf([&] { CheckPropertyTable<HarnessProbe>(rows, ProbeOptions()); }).find(c.pExpected),
                  std::string::npos)
            << c.pExpected;
    }
    EXPECT_NE(FailuresOf([] { CheckPropertyTable<HarnessProbe, DeclaredAtCreation>(kProbeRows, ProbeOptions()); })
                  .find("before the settings were declared"),
              std::string::npos);
    // The harness leaves no setting tree, flag or actor behind.
    EXPECT_EQ(Va2SettingMgr::GetInstance(), nullptr);
    EXPECT_EQ(ObjectFactory::GetInstance()->GetActorByName(StringId("ProbeActor")), nullptr);
}
