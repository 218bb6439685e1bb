// Opponent name tags: in a network race every other player's car carries its player's name in
// the player's colour, floating above the car and growing with distance so it stays readable.
#include "game/hud/QorHUD.h"

#include <algorithm>

#include "game/common/QorGameHelpers.h"
#include "platform/gui/QMUGuiManager.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

constexpr float kTagTextSize = 4.f;
constexpr float kTagHeight = 1.9f;          // m above the car's origin
constexpr float kTagScaleDistance = 50.f;   // m per unit of scale
constexpr float kTagMinScale = 1.4f;
constexpr float kTagMaxScale = 3.f;
constexpr double kRadiansToDegrees = 57.29577791868205;
constexpr int kTagProjectionMode = 3;

// A null result stands for a race outside a network session, in which the tag methods that ask for
// it do nothing.
const Game::NetworkManager* ActiveSession()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive() ? pNetwork : nullptr;
}

Graphics::HudItemList* HudItemList0()
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    return pGui ? pGui->GetHudItemList(0) : nullptr;
}

// The slot is another player's: shown with a tag.
bool IsOpponentSlot(const Game::NetworkManager& network, int iSlot)
{
    return network.IsSlotUsed(iSlot) && iSlot != network.GetLocalSlotIndex();
}

} // namespace

// At 0 m the scale is 1.4, at 50 m it is 2.4, and from 80 m on it stays at 3.
float QorHUD::NameTagScale(float fDistance)
{
    return ClampFloat(fDistance / kTagScaleDistance + kTagMinScale, kTagMinScale, kTagMaxScale);
}

// Builds one tag: a 3D list that carries the position and a text label inside it. The list is made
// first, so a tag without a list has no label either. If the label cannot be created, the tag
// keeps both objects and ReleaseNameTags clears them.
int QorHUD::CreateNameTag(const char* pFont, float fSize, const Math::Color& color, NameTag& tag)
{
    tag.pList = StrongPtr<Graphics::HudList3D>(new Graphics::HudList3D(Math::Matrix34::Identity()));
    if (!tag.pList)
        return Graphics::HUD_STATUS_FAILED;
    Graphics::HudTextLabel::Desc desc;
    desc.sFontPath = pFont ? pFont : "";
    desc.fFontSize = fSize;
    desc.eAnchor = Graphics::PIVOT_TOP_LEFT;
    desc.ePivot = Graphics::PIVOT_TOP_LEFT;
    desc.uColor = Graphics::ToColor32(color);
    tag.pLabel = StrongPtr<Graphics::HudTextLabel>(new Graphics::HudTextLabel());
    if (int iStatus = tag.pLabel->Create(desc))
        return iStatus;
    tag.pList->AddNode(tag.pLabel.Get());
    tag.pList->SetProjectionMode(kTagProjectionMode);
    return 0;
}

// Tag i belongs to vehicle i, and UpdateNameTags depends on that match. So every car within the
// limit gets a tag, even the local one or an empty entry, but only opponents get a text. Outside a
// network session this succeeds without building anything.
int QorHUD::BuildNameTags()
{
    const Game::NetworkManager* pNetwork = ActiveSession();
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pNetwork || !pManager)
        return 0;
    m_bNameTagsAdded = false;
    const int iCount = std::min<int>(static_cast<int>(pManager->m_aVehicles.size()), kNameTagCount);
    for (int i = 0; i < iCount; ++i) {
        NameTag& tag = m_aNameTags[i];
        if (int iStatus = CreateNameTag(kNameTagFont, kTagTextSize, GetPlayerColor(i), tag))
            return iStatus;
        const Va2Vehicle* pCar = pManager->m_aVehicles[i];
        const int iSlot = pCar ? pCar->m_iNetworkIndex : -1;
        if (IsOpponentSlot(*pNetwork, iSlot))
            tag.pLabel->SetText(Core::Utf8ToWide(pNetwork->GetSlot(iSlot)->sPlayerName).c_str());
    }
    return 0;
}

void QorHUD::ShowNameTags()
{
    // The flag keeps the lists from being added twice. It is set only after they were handed over,
    // so a call that finds no item list can be repeated later.
    if (!ActiveSession() || m_bNameTagsAdded)
        return;
    Graphics::HudItemList* pList = HudItemList0();
    if (!pList)
        return;
    for (const NameTag& tag : m_aNameTags)
        if (tag.pList)
            pList->Add3DList(tag.pList.Get());
    m_bNameTagsAdded = true;
}

// Places, scales and colours each opponent's tag from its car's current position, so it has to run
// again whenever the cars or the camera move.
void QorHUD::UpdateNameTags()
{
    const Game::NetworkManager* pNetwork = ActiveSession();
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const QorRace* pRace = GetCurrentRace();
    if (!pNetwork || !pManager || !pRace)
        return;

    // The distances are measured from this machine's own car.
    const Va2Vehicle* pLocalCar = nullptr;
    for (const Va2Vehicle* pCar : pManager->m_aVehicles)
        if (pCar && pCar->m_iNetworkIndex == pNetwork->GetLocalSlotIndex())
            pLocalCar = pCar;
    const Math::Vector3 vLocal =
        pLocalCar && pLocalCar->GetOwner() ? pLocalCar->GetOwner()->GetPos() : Math::Vector3();
    const QMUCamera* pCamera = QMUCamera::GetInstance(0);
    const float fFovDegrees = pCamera ? static_cast<float>(pCamera->GetFov() * kRadiansToDegrees) : 0.f;

    const int iCount = std::min<int>(static_cast<int>(pManager->m_aVehicles.size()), kNameTagCount);
    for (int i = 0; i < iCount; ++i) {
        NameTag& tag = m_aNameTags[i];
        const Va2Vehicle* pCar = pManager->m_aVehicles[i];
        if (!tag.pList || !tag.pLabel)
            continue;
        const GameServices::Actor* pActor = pCar ? pCar->GetOwner() : nullptr;
        // Testing the actor first also covers a null car, since the actor comes from the car; the
        // slot check may then read the car's index.
        if (!pActor || !IsOpponentSlot(*pNetwork, pCar->m_iNetworkIndex)) {
            tag.pLabel->SetVisible(false);
            continue;
        }
        tag.pList->SetValue(fFovDegrees);
        const Math::Vector3 vCar = pActor->GetPos();
        const float fScale = NameTagScale((vCar - vLocal).Length());
        Math::Matrix34 matrix = Math::Matrix34::Identity();
        // The offset is along the world's z axis, so the tag stays above the car even when the car
        // rolls over.
        matrix.translation = vCar + Math::Vector3(0.f, 0.f, kTagHeight);
        tag.pList->SetMatrix(matrix);
        tag.pLabel->SetScale(Math::Vector2(fScale, fScale));
        // The tag fades with its car (a car near the followed one fades out of the way).
        const QorVehicle* pQorCar = dynamic_cast<const QorVehicle*>(pCar);
        // The label's colour is read back so that only its alpha changes and the player's colour
        // is kept. A car that is not a QorVehicle gets a fully opaque tag.
        Math::Color color = tag.pLabel->GetColor();
        color.a = pQorCar ? pQorCar->GetOpacity() : 1.f;
        tag.pLabel->SetColor(color);
        const bool bHidden = pActor->HasFlags(GameServices::Actor::ACTOR_FLAG_HIDDEN);
        // Visibility is set again at each update, so a tag hidden outside the racing state or
        // along with its car comes back by itself.
        tag.pLabel->SetVisible(pRace->GetState() == Va2Race::STATE_RACING && !bHidden);
    }
}

// Hides the labels but keeps the tags; an UpdateNameTags call during the race can show them again.
void QorHUD::HideNameTags()
{
    for (const NameTag& tag : m_aNameTags)
        if (tag.pLabel)
            tag.pLabel->SetVisible(false);
}

// Takes the tags off the HUD and drops them. It can be called twice, since released tags have no
// list and are skipped.
void QorHUD::ReleaseNameTags()
{
    Graphics::HudItemList* pList = HudItemList0();
    for (NameTag& tag : m_aNameTags) {
        if (!tag.pList)
            continue;
        // The item list was given a plain pointer, so the tag is removed from it before the
        // reference below is dropped.
        if (pList)
            pList->Remove3DList(tag.pList.Get());
        if (tag.pLabel)
            tag.pLabel->Unlink();
        tag.pLabel = nullptr;
        tag.pList = nullptr;
    }
    // Lets ShowNameTags add the lists again after the next build.
    m_bNameTagsAdded = false;
}
