/*
 * Builds the rally school's on-screen scenes, keeps them up to date while a lesson runs and takes
 * them down again. Create must come first: it hangs the scenes under the GUI root and keeps
 * pointers to them, which the later calls fill by dotted node paths. BuildObjectives then makes
 * one state and one numbered line per objective, and UpdateObjectives compares a fresh LessonView
 * with those states to play an animation when something changes. Both walk the objectives in the
 * same order (time, accuracy, groups), because a line is found only by its number. Input diagrams,
 * the demonstration legend and the lesson information panel work beside this and share only the
 * scene pointers. Missing nodes are logged or skipped, so a gap in the scene data does not stop
 * the lesson.
 */
#include "game/rallyschool/QorRallySchoolHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/hud/QorHUD.h"
#include "game/hud/QorHudFramedPanel.h"
#include "game/hud/QorHudNodeDesc.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;
using Brenmor::Graphics::FlashRenderer;

namespace {

// Localisation ids of the texts the HUD writes itself.
constexpr int kTextObjectives = 2831;     // "RALLYSCHOOL_OBJECTIVES"
constexpr int kTextRemainingTime = 178;   // "GAMEHUD_REMAININGTIME"
constexpr int kTextScore = 2836;          // "RALLYSCHOOL_SCORE"

// Loaded by Create only when the engine's state flag 2 is set; the diagram itself always comes
// from kControllerScene, which is one of these.
constexpr const char* kScenesToPreload[] = {
    "DATA:/GUI_QOR5/Flash/HUD/HUD_RS_CTRL_PS4.fls",   "DATA:/GUI_QOR5/Flash/HUD/HUD_RS_CTRL_XB360.fls",
    "DATA:/GUI_QOR5/Flash/HUD/HUD_RS_CTRL_PS3.fls",   "DATA:/GUI_QOR5/Flash/HUD/HUD_RS_CTRL_PSVITA.fls",
    "DATA:/GUI_QOR5/Flash/HUD/HUD_RS_CTRL_XBONE.fls",
};
constexpr const char* kBackgroundSkinset = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/FOND.PSK";
constexpr const char* kLegendSkinset = "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK";

// The glyph each pad button shows.
struct Glyph {
    const char* pPath;
    const char* pLabel;
};
// Each path is looked up inside the controller scene and each label is the animation played there
// once, at the end of Create.
constexpr Glyph kGlyphs[] = {{"A.Symbols", "A"},       {"B.Symbols", "B"},       {"X.Symbols", "X"},
                             {"Y.Symbols", "Y"},       {"RB.RBLB_Symbol", "RB"}, {"LB.RBLB_Symbol", "LB"}};

const Math::Color kTitleGreen{0.54901963f, 0.78039217f, 0.1764706f, 1.f};
// The engine's first palette colour, the body text of the panels.
const Math::Color kBodyColor = O_WHITE;
const HudCoords kLabelSize{-16.f, 0.f, 1.f, 0.f};
const HudCoords kMarginSize{0.f, 20.f, 1.f, 0.f};

// A null text becomes an empty one, so callers need no test of their own.
std::u16string Wide(const char* pText) { return GuiUtf8ToWide(pText ? pText : ""); }

std::u16string Number(int iValue) { return Wide(std::to_string(iValue).c_str()); }

// Scenes are looked up through dotted paths built from a line number.
std::string LinePath(int iLine, const char* pSuffix)
{
    // The prefix and the longest suffix used here come to about 50 characters before the digits,
    // so 96 leaves room. LinePath(2, ".Coche") gives "Objectives.Stack.Ojective_2.Coche"; the
    // spelling "Ojective_" must stay the same as the node name made in BuildObjectives, or no line
    // is found.
    char acPath[96];
    std::snprintf(acPath, sizeof(acPath), "Objectives.Stack.Ojective_%d%s", iLine, pSuffix);
    return acPath;
}

// Returns null when the parent could not add the text, so callers test the result before setting
// more on it.
HudTextLabel* AddLabel(HudNode& parent, const char* pName, const char* pFont, float fSize, const Math::Color& color)
{
    HudTextLabel* pLabel = parent.AddText(pName, pFont, fSize, PIVOT_LEFT, color);
    if (pLabel) {
        pLabel->SetSize(kLabelSize);
        pLabel->SetSingleLine(false);
    }
    return pLabel;
}

void AddMargin(HudNode& parent)
{
    StrongPtr<HudDummy> pMargin(new HudDummy());
    QorHudNodeDesc desc;
    desc.sName = "Margin";
    desc.size = kMarginSize;
    pMargin->Create(desc);
    parent.AddNode(pMargin.Get());
}

// A framed panel named "Stack" in a dummy of the given name made a symbol of the scene.
HudStack* AddFramedSymbol(HudNode& scene, const char* pDummyName, Pivot ePivot)
{
    // The returned pointer does not own the panel: the local strong pointers end with this
    // function, and the panel lives on through the dummy and the scene that hold it. Callers must
    // not keep it past the scene.
    StrongPtr<HudStack> pStack = QorHudCreateFramedPanel("Stack");
    pStack->SetPivots(ePivot, ePivot);
    StrongPtr<HudDummy> pDummy(new HudDummy());
    QorHudNodeDesc desc;
    desc.sName = pDummyName;
    desc.size = HC_HUDCOORDS_1;
    pDummy->Create(desc);
    pDummy->AddNode(pStack.Get());
    // An earlier symbol of the same name is taken out first, so that the scene does not end up
    // with two children a path could mean.
    if (HudNode* pOld = scene.GetDirectChild(pDummyName))
        pOld->Unlink();
    scene.AddNode(pDummy.Get());
    return pStack.Get();
}

// Empties a framed panel but keeps its frame.
void ClearPanel(HudStack& stack)
{
    // The list is copied before the walk, because unlinking a child changes the panel's own list.
    std::vector<HudNodePtr> children = stack.GetChildren();
    for (const HudNodePtr& child : children)
        if (child->GetName() != "Frame")
            child->Unlink();
}

// Returns null when either the load or the creation fails. The scene is not linked anywhere yet;
// the caller adds it to the root.
FlashRendererPtr CreateScene(const char* pName, const char* pPath, const HudCoords& position)
{
    QorFlashNodeDesc desc;
    desc.sName = pName;
    desc.eAnchor = PIVOT_RIGHT;
    desc.ePivot = PIVOT_RIGHT;
    desc.position = position;
    if (GetFlashResourceManager()->Load(pPath, desc.pResource) != 0)
        return nullptr;
    FlashRendererPtr pScene(new FlashRenderer());
    if (pScene->Create(desc) != 0)
        return nullptr;
    return pScene;
}

// Null without a GUI manager. Create treats that as a failure, while the demonstration legend is
// merely left unattached.
HudNode* GuiRoot()
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    return pGui ? pGui->GetRootNode() : nullptr;
}

// A missing sub-node of a scene is data gone wrong: say which, once per call, and go on.
void Play(HudNode* pScene, const std::string& sPath, const char* pLabel)
{
    // A null scene is passed over silently, so lines that failed to load need no test at the call;
    // only a scene that lacks the node is logged.
    if (pScene && pScene->SubAutoplay(sPath.c_str(), pLabel) != 0)
        QMU_LOG(Core::LOG_WARNING, 6, "Rally school HUD: no animation '%s' on '%s'", pLabel, sPath.c_str());
}

void Fill(HudNode* pScene, const std::string& sPath, const std::u16string& sText)
{
    if (pScene && pScene->FillSublabel(sPath.c_str(), sText.c_str()) != 0)
        QMU_LOG(Core::LOG_WARNING, 6, "Rally school HUD: no label '%s'", sPath.c_str());
}

// Same as the overload above, but for a localisation id instead of a ready text.
void Fill(HudNode* pScene, const std::string& sPath, int iTextId)
{
    if (pScene && pScene->FillSublabel(sPath.c_str(), iTextId) != 0)
        QMU_LOG(Core::LOG_WARNING, 6, "Rally school HUD: no label '%s'", sPath.c_str());
}

// Half away from zero, the way the diagrams' frames are picked.
int Round(float f) { return static_cast<int>(std::lround(f)); }

// The test for not-a-number matters because std::max(-1, NaN) returns its first argument: a broken
// steering value would otherwise show as full left. The 0 returned lies inside both ranges used
// here, 0..1 and -1..1.
float Clamped(float f, float fMin, float fMax)
{
    if (!(f == f)) // not a number: the input at rest
        return 0.f;
    return std::min(fMax, std::max(fMin, f));
}

// Accepts a null scene, so a chain of lookups needs only one test, on the final symbol.
FlashRenderer* Symbol(const FlashRenderer* pScene, const char* pPath)
{
    return pScene ? pScene->GetSymbol(pPath) : nullptr;
}

} // namespace

std::u16string QorRallySchoolHud::FormatChronoTime(float fMs)
{
    // The sign is split off here and the formatter gets the magnitude. -1500.7 becomes -1500,
    // shown as a minus sign and the text for 1500 ms; -0.4 becomes 0 and shows no sign.
    const int iMs = static_cast<int>(fMs); // truncated towards zero
    const std::string sTime = QMUUtils::FormatTimeMs(iMs < 0 ? -iMs : iMs);
    return Wide(((iMs < 0 ? "-" : "") + sTime).c_str());
}

QorRallySchoolHud::QorRallySchoolHud() = default;

QorRallySchoolHud::~QorRallySchoolHud() { Destroy(); }

int QorRallySchoolHud::Create(QorNavigationMenu& lessonsMenu)
{
    // A status other than 0 is a failure and goes straight back to the caller; these preloads come
    // before any scene is linked.
    for (const char* pSkinset : {kCarPicturesSkinset, kBackgroundSkinset})
        if (const int iStatus = lessonsMenu.PreloadSkinset(pSkinset))
            return iStatus;
    for (const char* pScene : {kResultEndScene, kResultRowScene})
        if (const int iStatus = lessonsMenu.PreloadFlash(pScene))
            return iStatus;

    HudNode* pRoot = GuiRoot();
    if (!pRoot)
        return HUD_STATUS_FAILED;

    m_pLessonInfo = CreateScene("LessonInfo", kLessonInfoScene, HudCoords(-128.f, 0.f, 0.f, 0.f));
    if (!m_pLessonInfo)
        return HUD_STATUS_FAILED;
    pRoot->AddNode(m_pLessonInfo.Get());
    // The panel waits stopped; FillLessonInfoPanel plays its "idle" animation once there is a
    // lesson to show.
    m_pLessonInfo->Stop();

    m_pProgressRoot = new FlashRenderer();
    if (const int iStatus = m_pProgressRoot->CreateFromFile(kProgressScene)) {
        // Forgets the scene that failed to load, so that Destroy does not try to unlink something
        // that was never added to the root.
        m_pProgressRoot = nullptr;
        return iStatus;
    }
    pRoot->AddNode(m_pProgressRoot.Get());
    // The panel is a part of the root scene, not a scene of its own. Destroy therefore unlinks
    // only m_pProgressRoot and just drops this pointer.
    m_pProgress = m_pProgressRoot->GetSymbol("Progress");
    if (!m_pProgress) {
        QMU_LOG(Core::LOG_ERROR, 6, "%s has no \"Progress\" panel", kProgressScene);
        return HUD_STATUS_FAILED;
    }
    m_pProgress->Stop();

    m_pLessonHud = CreateScene("LessonHUD", kLessonHudScene, HC_HUDCOORDS_0);
    if (!m_pLessonHud)
        return HUD_STATUS_FAILED;
    pRoot->AddNode(m_pLessonHud.Get());
    m_pLessonHud->Stop();

    // The explanations shown over the demonstration.
    HudStack* pExplanations = AddFramedSymbol(*m_pLessonHud, "Replay_Explanations", PIVOT_TOP);
    // SetDemonstrationTexts finds these two labels by name under "Replay_Explanations.Stack", so
    // the names here and there must agree.
    AddLabel(*pExplanations, "TXT_Lecon_Num", kBoldFont, 30.f, kTitleGreen);
    if (HudTextLabel* pDesc = AddLabel(*pExplanations, "TXT_Lecon_Desc", kRomanFont, 28.f, kBodyColor)) {
        pDesc->SetMaxSize(Math::Vector2(0.f, 550.f));
        pDesc->SetFit(true);
    }
    AddMargin(*pExplanations);

    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    if (pEngine && pEngine->GetStateFlag2()) {
        // a level opened for a tool loads everything it could show
        for (const char* pScene : kScenesToPreload) {
            FlashResourcePtr pResource;
            if (const int iStatus = GetFlashResourceManager()->Load(pScene, pResource))
                return iStatus;
        }
    }

    // The diagram is a child of the lesson HUD and comes and goes with it, which is why Destroy
    // does not unlink it separately.
    m_pController = m_pLessonHud->AddFlash("Ctrl", kControllerScene);
    if (!m_pController)
        return HUD_STATUS_FAILED;
    // A glyph missing from the scene only logs a warning and does not make Create fail.
    for (const Glyph& glyph : kGlyphs)
        Play(m_pController.Get(), glyph.pPath, glyph.pLabel);
    return 0;
}

void QorRallySchoolHud::Destroy()
{
    // Each pointer is tested before it is unlinked, so this also works after a Create that stopped
    // halfway, and a second call does nothing more.
    RemoveDemonstrationLegend();
    for (FlashRendererPtr* pScene : {&m_pLessonInfo, &m_pProgressRoot, &m_pLessonHud}) {
        if (*pScene)
            (*pScene)->Unlink();
        *pScene = nullptr;
    }
    m_pProgress = nullptr;
    m_pController = nullptr;
    m_pResultsEnd = nullptr;
    // Without states UpdateObjectives has no line to write to and skips them all.
    m_objectiveStates.clear();
}

void QorRallySchoolHud::SetScenes(FlashRenderer* pLessonHud, FlashRenderer* pController)
{
    // A null argument keeps the pointer already held. The scenes are not added to the GUI root
    // here, yet Destroy will unlink the lesson HUD from whatever parent it has.
    if (pLessonHud)
        m_pLessonHud = pLessonHud;
    if (pController)
        m_pController = pController;
}

FlashRenderer* QorRallySchoolHud::GetChrono() const
{
    const QorHUD* pHud = QorHUD::GetInstance();
    return pHud ? pHud->m_chrono.pTime.Get() : nullptr;
}

float QorRallySchoolHud::GetTimeLimit(const LessonView& lesson)
{
    // With 50 control points and a worst time of 90 s the limit is 0.2 * 50 + 90 = 100 s.
    return kSecondsPerControlPoint * static_cast<float>(lesson.iReferencePoints) + lesson.fWorstTime;
}

QorRallySchoolHud::ExerciseOutcome QorRallySchoolHud::JudgeExercise(
    const std::vector<std::pair<bool, bool>>& actionsDoneAndPassed)
{
    // The first action that is not both done and passed decides. Done-but-failed followed by
    // not-done gives Failed, while the same two in the other order give Pending.
    for (const auto& [bDone, bPassed] : actionsDoneAndPassed) {
        if (!bDone)
            return ExerciseOutcome::Pending;
        if (!bPassed)
            return ExerciseOutcome::Failed;
    }
    // an exercise without any action has nothing left to do
    return ExerciseOutcome::Passed;
}

// ---- objectives

void QorRallySchoolHud::BuildObjectives(const LessonView& lesson)
{
    // one state per line, whether or not the scenes are there: the judging reads them
    m_objectiveStates.assign((lesson.bTimeObjective ? 1u : 0u) + (lesson.bAccuracyObjective ? 1u : 0u) +
                                 lesson.groups.size(),
                             ObjectiveState{});
    if (!m_pLessonHud)
        return;
    // The stack of an earlier attempt is reused. If the node is missing or is not a stack, the
    // cast gives null and a new framed panel takes its place.
    HudStack* pStack = dynamic_cast<HudStack*>(m_pLessonHud->GetChild("Objectives.Stack"));
    if (!pStack)
        pStack = AddFramedSymbol(*m_pLessonHud, "Objectives", PIVOT_BOTTOM);
    // Removes the lines of the previous lesson, so that the names, which start again at 1, are not
    // used twice.
    ClearPanel(*pStack);

    if (HudTextLabel* pTitle = AddLabel(*pStack, "TXT_Lecon_Num_G", kBoldFont, 30.f, kTitleGreen))
        pTitle->SetTextId(kTextObjectives);

    int iLine = 0;
    auto addLine = [&]() -> FlashRenderer* {
        ++iLine;
        char acName[32];
        std::snprintf(acName, sizeof(acName), "Ojective_%d", iLine);
        FlashRendererPtr pLine(new FlashRenderer());
        if (pLine->CreateFromFile(kObjectiveScene, acName) != 0)
            return nullptr; // the line keeps its state: the judging does not depend on the scene
        pStack->AddNode(pLine.Get());
        return pLine.Get();
    };
    // The order time, accuracy, groups fixes the line numbers. UpdateObjectives counts through the
    // same order, so a change here must be made there too.
    if (lesson.bTimeObjective) {
        FlashRenderer* pLine = addLine();
        Fill(pLine, "TXT_Obj_Desc", kTextRemainingTime);
        Play(pLine, "Count", "chrono_base");
    }
    if (lesson.bAccuracyObjective) {
        FlashRenderer* pLine = addLine();
        Fill(pLine, "TXT_Obj_Desc", kTextScore);
        Play(pLine, "Count", "prct_base");
    }
    for (const LessonView::Group& group : lesson.groups) {
        FlashRenderer* pLine = addLine();
        Fill(pLine, "TXT_Obj_Desc", group.iText);
        Fill(pLine, "Count.TXT_Count_Obj", Number(static_cast<int>(group.exercises.size())));
        // Matches the zeroed state: UpdateObjectives rewrites this number only when the passed
        // count differs from iValue, so the first 0 has to be written here.
        Fill(pLine, "Count.TXT_Count_Current", u"0");
        Play(pLine, "Count", "base");
    }
    AddMargin(*pStack);
    // Comes last, once the title, the lines and the margin are all in the stack.
    pStack->Layout();
}

void QorRallySchoolHud::UpdateObjectives(const LessonView& lesson, float fClock)
{
    HudNode* pHud = m_pLessonHud.Get();
    size_t uLine = 0; // index of the line in m_objectiveStates; its number is uLine + 1
    // The lesson view is taken afresh on each call and could list more lines than were built; a
    // line without a state gives null and is skipped.
    auto state = [&](size_t u) -> ObjectiveState* {
        return u < m_objectiveStates.size() ? &m_objectiveStates[u] : nullptr;
    };

    if (lesson.bTimeObjective) {
        // The clock is in seconds and the result in ms. With a limit of 100 s, a clock of 98.5
        // leaves 1500, and a clock of 101 gives -1000, shown with a minus sign.
        const float fRemainingMs = (GetTimeLimit(lesson) - fClock) * 1000.f;
        if (ObjectiveState* pState = state(uLine)) {
            // iValue serves as a latch, so the failure animation starts once and not on each
            // update. Exactly 0 ms left already counts as failed.
            if (pState->iValue == 0 && fRemainingMs <= 0.f) {
                pState->iValue = 1;
                // The time objective comes first whenever there is one, so its line number is
                // always 1.
                Play(pHud, LinePath(1, ".Coche"), "fail");
            }
            Fill(pHud, LinePath(1, ".Count.TXT_Chrono"), FormatChronoTime(fRemainingMs));
        }
        // Moves on even without a state, to keep the index in step with the line numbers.
        ++uLine;
    }

    if (lesson.bAccuracyObjective) {
        const int iNumber = static_cast<int>(uLine) + 1;
        // Truncated, not rounded: a ratio of 0.499 gives 49 and still counts as below the half.
        const int iPercent = static_cast<int>(lesson.fAccuracyRatio * 100.f);
        if (ObjectiveState* pState = state(uLine)) {
            // Only crossing the limit between 49 and 50 plays an animation: 62 to 48 plays "fail",
            // 48 to 50 plays "idle". The state starts at 0, so a first value of 80 plays "idle"
            // and a first value of 30 plays nothing.
            if (pState->iValue > 49 && iPercent < 50)
                Play(pHud, LinePath(iNumber, ".Coche"), "fail");
            if (pState->iValue < 50 && iPercent > 49)
                Play(pHud, LinePath(iNumber, ".Coche"), "idle");
            // Stored after both comparisons, which need the percentage of the previous update.
            pState->iValue = iPercent;
            Fill(pHud, LinePath(iNumber, ".Count.TXT_Prct_Current"), Number(iPercent));
        }
        ++uLine;
    } else if (lesson.iExerciseCount == 0 && m_pLessonHud) {
        // Reached on each update of a lesson that has neither an accuracy objective nor exercises.
        m_pLessonHud->Stop();
    }

    for (const LessonView::Group& group : lesson.groups) {
        const int iNumber = static_cast<int>(uLine) + 1;
        ObjectiveState* pState = state(uLine);
        // Advanced before the test below, so that skipping a group does not shift the lines after
        // it.
        ++uLine;
        if (!pState)
            continue;
        // Evaluated means passed or failed; pending exercises count in neither number. Passed,
        // Failed, Pending gives 1 passed and 2 evaluated.
        int iPassed = 0;
        int iEvaluated = 0;
        for (ExerciseOutcome eOutcome : group.exercises) {
            if (eOutcome == ExerciseOutcome::Pending)
                continue;
            ++iEvaluated;
            if (eOutcome == ExerciseOutcome::Passed)
                ++iPassed;
        }
        // The text and the animations are touched only when the count changes; playing them on
        // each update would keep starting them over.
        if (iPassed != pState->iValue) {
            Fill(pHud, LinePath(iNumber, ".Count.TXT_Count_Current"), Number(iPassed));
            pState->iValue = iPassed;
            Play(pHud, LinePath(iNumber, ".Count"), "change");
            // Plays from the first passed exercise on, not only when the whole group is through.
            if (iPassed != 0)
                Play(pHud, LinePath(iNumber, ".Coche"), "done");
        }
        // The closing "done" needs the whole group evaluated and passed: 3 of 3 plays it, 2 passed
        // and 1 failed does not. It comes after "change" on the same node, so that it is the last
        // animation asked for.
        if (iEvaluated != pState->iAttempted) {
            pState->iAttempted = iEvaluated;
            if (iEvaluated == static_cast<int>(group.exercises.size()) && iEvaluated == iPassed)
                Play(pHud, LinePath(iNumber, ".Count"), "done");
        }
    }
}

// ---- diagrams

void QorRallySchoolHud::UpdateControllerDiagram(float a, float b, float h, float s)
{
    // With a menu on top the diagrams keep the frames they had.
    if (const QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (pGui->GetTopMenu())
            return;
    // The frame numbers below are computed straight from these values, so the limits here also
    // keep the frames inside their ranges.
    a = Clamped(a, 0.f, 1.f);
    b = Clamped(b, 0.f, 1.f);
    h = Clamped(h, 0.f, 1.f);
    s = Clamped(s, -1.f, 1.f);

    const FlashRenderer* pCtrl = m_pController.Get();
    if (FlashRenderer* pNode = Symbol(pCtrl, "RT")) {
        // Maps 0..1 to frames 2..29. Half pressed gives 13.5, rounded to 14, so frame 16.
        pNode->GotoTime(static_cast<float>(Round(a * 27.f) + 2));
        if (FlashRenderer* pGlyph = Symbol(pNode, "RTLT_Symbols"))
            pGlyph->GotoBlend("RT_used_start", "RT_used_end", a);
    }
    if (FlashRenderer* pNode = Symbol(pCtrl, "LT")) {
        pNode->GotoTime(static_cast<float>(Round(b * 27.f) + 2));
        if (FlashRenderer* pGlyph = Symbol(pNode, "RTLT_Symbols"))
            pGlyph->GotoBlend("LT_used_start", "LT_used_end", b);
    }
    if (FlashRenderer* pNode = Symbol(pCtrl, "Stick_L")) {
        // Right and left use separate stretches of frames, each moving up as the stick goes
        // further out: 0.5 gives 154, -0.5 gives 356. Rest counts as right and gives 104.
        const int iFrame = s >= 0.f ? std::clamp(Round(s * 100.f) + 104, 104, 204)
                                    : std::clamp(306 - Round(s * 100.f), 306, 406);
        pNode->GotoTime(static_cast<float>(iFrame));
    }
    if (FlashRenderer* pNode = Symbol(pCtrl, "B")) {
        pNode->GotoBlend("used_start", "used_end", h);
        if (FlashRenderer* pGlyph = Symbol(pNode, "Symbols"))
            pGlyph->GotoBlend("B_used_start", "B_used_end", h);
    }

    const FlashRenderer* pHud = m_pLessonHud.Get();
    // Maps 0..1 to frames 2..102, so a quarter of the pedal gives frame 27.
    if (FlashRenderer* pNode = Symbol(pHud, "Wheel.Accelerate"))
        pNode->GotoTime(static_cast<float>(Round(a * 100.f) + 2));
    if (FlashRenderer* pNode = Symbol(pHud, "Wheel.Brake"))
        pNode->GotoTime(static_cast<float>(Round(b * 100.f) + 2));
    if (FlashRenderer* pNode = Symbol(pHud, "Wheel.HandBrake"))
        pNode->GotoBlend("used_start", "used_end", h);
    // Here rest belongs to the left half, the reverse of the stick above. Left runs over 2..102
    // and right over 103..203: -0.5 gives 52, 0 gives 2 and 0.5 gives 153.
    const int iWheel = s <= 0.f ? std::clamp(2 - Round(s * 100.f), 2, 102) : std::clamp(Round(s * 100.f) + 103, 103, 203);
    if (FlashRenderer* pNode = Symbol(pHud, "Wheel.Steering"))
        pNode->GotoTime(static_cast<float>(iWheel));
    // Folds the right half back onto the left one's frames, so the shape depends only on how far
    // the wheel is turned: 153 becomes 52, the same frame as for -0.5.
    if (FlashRenderer* pNode = Symbol(pHud, "Wheel.Steering.SteeringShape"))
        pNode->GotoTime(static_cast<float>(iWheel <= 102 ? iWheel : iWheel - 101));
}

// ---- demonstration

void QorRallySchoolHud::ShowDemonstrationLegend(const Input::GenericInputHandler& handler)
{
    // At most one legend is held at a time. If building the new one fails, m_pLegend is left null
    // and nothing of the old one remains.
    RemoveDemonstrationLegend();
    StrongPtr<HudStack> pLegend = QMUMenuBase::GenerateInputStack(
        handler, 32.f, kRomanFont, kLegendSkinset, "Titre_G", "Titre_C", "Titre_D",
        ToColor(MakeColor32(141, 199, 45, 255)), ToColor(MakeColor32(17, 17, 17, 192)), 28.f, 38.f, PIVOT_RIGHT);
    if (!pLegend) {
        QMU_LOG(Core::LOG_WARNING, 6, "Rally school HUD: the demonstration's button legend could not be built");
        return;
    }
    pLegend->SetPivots(PIVOT_BOTTOM_RIGHT, PIVOT_BOTTOM_RIGHT);
    pLegend->SetPosition(HudCoords(-150.f, -84.f, 0.f, 0.f));
    // Without a GUI root the legend is still kept below, but it has no parent to be drawn under.
    if (HudNode* pRoot = GuiRoot())
        pRoot->AddNode(pLegend.Get());
    m_pLegend = pLegend.Get();
}

void QorRallySchoolHud::RemoveDemonstrationLegend()
{
    // May be called without a legend; Destroy and ShowDemonstrationLegend both rely on that.
    if (m_pLegend)
        m_pLegend->Unlink();
    m_pLegend = nullptr;
}

void QorRallySchoolHud::SetDemonstrationTexts(int iTitle, int iDescription)
{
    // Both arguments are localisation ids. Before the lesson HUD exists the calls do nothing.
    Fill(m_pLessonHud.Get(), "Replay_Explanations.Stack.TXT_Lecon_Num", iTitle);
    Fill(m_pLessonHud.Get(), "Replay_Explanations.Stack.TXT_Lecon_Desc", iDescription);
}

// ---- lesson information

namespace {

constexpr int kTextHorsePower = 1098;   // "CARWORDS_HORSEPOWER"
constexpr int kTextCar = 218;           // "MENU_SOLOQUICKSTAGE_CAR"
constexpr int kTextKilogramsShort = 1104; // "CARWORDS_KILOGRAMS_SHORT"
constexpr int kTextWeight = 1102;       // "CARWORDS_WEIGHT"
constexpr int kTextWheelDrive = 1103;   // "CARWORDS_WHEELDRIVE"
constexpr int kTextCarInfo = 500;       // "RALLYSCHOOL_CAR_INFO"

// For texts that must be joined to a number, such as the weight's unit; plain labels pass their id
// to Fill instead. Without a locale manager the text is empty.
std::u16string Localised(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

} // namespace

void QorRallySchoolHud::FillLessonInfoPanel(FlashRenderer& scene, const SchoolLessonData& lesson)
{
    // The panel is built the first time a scene is filled; later calls find the stack and only
    // replace the texts.
    if (!scene.GetChild("Tuto_Desc.Stack")) {
        HudStack* pStack = AddFramedSymbol(scene, "Tuto_Desc", PIVOT_BOTTOM);
        AddLabel(*pStack, "TXT_Lecon_Titre_G", kBoldFont, 30.f, kTitleGreen);
        AddLabel(*pStack, "TXT_Lecon_Desc", kRomanFont, 28.f, kBodyColor);
        AddMargin(*pStack);
        pStack->Layout();
    }
    Fill(&scene, "Tuto_Desc.Stack.TXT_Lecon_Titre_G", lesson.m_iTitle);
    Fill(&scene, "Tuto_Desc.Stack.TXT_Lecon_Desc", lesson.m_iDescription);

    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // A missing race manager and an unknown car both end as null here and take the same warning
    // path.
    const CarData* pCar = pRaces ? pRaces->GetCarFactory().Find(lesson.m_sCarData) : nullptr;
    if (!pCar) {
        // the lesson names a car the game does not have: the car block stays as it was
        QMU_LOG(Core::LOG_WARNING, 6, "Lesson %s names the unknown car data %s", lesson.m_sName.c_str(),
                lesson.m_sCarData.c_str());
    } else {
        Fill(&scene, "Tuto_Car.TXT_Chevaux_Info", Number(pCar->m_iHorsePower));
        Fill(&scene, "Tuto_Car.TXT_Chevaux_Titre", kTextHorsePower);
        Fill(&scene, "Tuto_Car.TXT_Nom_Info", pCar->m_iNameId);
        Fill(&scene, "Tuto_Car.TXT_Nom_Titre", kTextCar);
        Fill(&scene, "Tuto_Car.TXT_Poids_Info", Number(pCar->m_iWeight) + u" " + Localised(kTextKilogramsShort));
        Fill(&scene, "Tuto_Car.TXT_Poids_Titre", kTextWeight);
        Fill(&scene, "Tuto_Car.TXT_RoueMotrice_Info", Number(pCar->m_iWheelDrive));
        Fill(&scene, "Tuto_Car.TXT_RoueMotrice_Titre", kTextWheelDrive);
        Fill(&scene, "Tuto_Car.TXT_Voiture_Dediee", kTextCarInfo);
        if (HudNode* pPicture = scene.GetChild("Tuto_Car.Vehicule")) {
            // The previous car's picture goes first, otherwise each selection would lay another
            // skin over the last one.
            pPicture->RemoveAllChildren();
            if (!pPicture->AddSkin(nullptr, kCarPicturesSkinset, pCar->m_sSkin.c_str(), HC_HUDCOORDS_1, PIVOT_TOP_LEFT,
                                   PIVOT_TOP_LEFT))
                QMU_LOG(Core::LOG_WARNING, 6, "No picture %s for the car of lesson %s", pCar->m_sSkin.c_str(),
                        lesson.m_sName.c_str());
        }
    }
    // Played in both cases, so the title and description still appear when the car is unknown.
    scene.AutoPlay("idle");
}

void QorRallySchoolHud::OnCategorySubmenuClosed(const SchoolLessonData* pSelected)
{
    // With no lesson selected, or before Create has made the panel, what is shown stays as it is.
    if (pSelected && m_pLessonInfo)
        FillLessonInfoPanel(*m_pLessonInfo, *pSelected);
}
