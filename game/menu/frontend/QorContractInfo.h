#pragma once
// The contract choice of a career: the offers of the teams as a carousel of cards (team,
// car, crew, morale), the car of the selected team standing behind them. Confirming an
// offer signs it. After a season the menu first shows the contract that ends (review mode)
// and only then the new offers.
//
// No declaration file: one item per contract shown, made when the offers are refreshed.
#include <memory>
#include <vector>

#include "game/career/QorContractTeam.h"
#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/gui/FlashRenderer.h"

class QorMenuCarPreview;

class QorContractInfo : public QorNavigationMenu {
public:
    static constexpr const char* kScene = "DATA:/GUI_QOR5/Flash/Menus/Info_Carr_Contrat_change.fls";
    static constexpr const char* kFlagScene = "DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_RALLIES_FLAGS.FLS";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/Drapeaux.PSK";
    static constexpr const char* kCarSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK";
    static constexpr const char* kLogoSkinset = "DATA:/GUI_QOR5/Textures/Menus/ConstructeursAutomobile.psk";
    static constexpr const char* kIconSkinset = "DATA:/GUI_QOR5/Textures/Menus/Icons_Carr.psk";
    static constexpr const char* kRendererName = "QorContractInfo";
    static constexpr float kReviewInputDelay = 2.5f;     // s the ending contract is shown alone
    static constexpr float kConditionsDelay = 1.f;       // s before the review's verdict plays
    static constexpr int kTitleText = 276;               // the contracts
    static constexpr int kReviewTitleText = 2747;        // the ending contract
    static constexpr int kValidateText = 3;
    static constexpr int kCancelText = 5;
    static constexpr int kFirstSeasonVoiceOver = 10;

    // An icon of "Icons_Carr.psk" and its caption.
    struct IconText {
        const char* pIcon;
        int iText;
    };
    // Morale 0..100 into five bands: above 84, 65..84, 50..64, 25..49, 24 and below.
    static IconText MoraleBand(int iMorale);
    // Mentality (QorMentality) and skill (QorSkillLevel); an unknown value reads as the first.
    static IconText MentalityBand(int eMentality);
    static IconText SkillBand(int eSkill);

    QorContractInfo();
    ~QorContractInfo() override;

    // The flag resources, title, back and validate actions, the card scene (on the HUD
    // root, stopped) and its fixed captions. The arguments are not read. 0, or the status of
    // the first step that failed.
    int Create(const char* pTableName, const char* pLuaFile) override;
    void Open() override;
    void Close() override;
    void Cancel() override;
    void MoveLeft() override { ShowPreviousOffer(); }
    void MoveRight() override { ShowNextOffer(); }
    void Validate() override { ConfirmContract(); }
    bool OffersValidate() const override { return true; }
    void OnSelectionChanged() override { UpdateCarPreview(); }

    void ShowPreviousOffer();
    void ShowNextOffer();
    // The cards of the contracts shown, the first selected.
    void RefreshOffers();
    // Card node pCard shows contract k of the list shown; nothing for k outside it.
    void FillCard(Brenmor::Graphics::HudNode* pCard, int k);
    void UpdateCarPreview();
    void ConfirmContract();
    // The player confirmed the prompt: the selected offer is signed.
    void OnContractConfirmed();
    void OnReviewDelayElapsed();
    void PlayConditionsAnimation();
    // The career manager's way back.
    void QuitToMainMenu();

    // The host's settings, before Open.
    void SetCarPreview(QorMenuCarPreview* pPreview) { m_pCarPreview = pPreview; }
    void SetReviewMode(bool bReview) { m_bReviewMode = bReview; }

    bool IsReviewMode() const { return m_bReviewMode; }
    bool IsInputLocked() const { return m_bInputLocked; }
    const std::vector<QorContractTeam>& GetShownContracts() const { return m_aShown; }
    const std::vector<QorContractTeam>& GetOffers() const { return m_aOffers; }
    Brenmor::Graphics::FlashRenderer* GetCardRenderer() const { return m_pCards.Get(); }

private:
    // The legend with or without the cancel part.
    void SetLegend(bool bWithCancel);
    // The neighbour cards of the selection: filled, or stopped past an end.
    void RefreshNeighbours();
    void FillStaticCaptions(const char* pCard);
    void Move(int iStep);

    Brenmor::Graphics::FlashRendererPtr m_pCards;
    std::vector<QorContractTeam> m_aShown;
    std::vector<QorContractTeam> m_aOffers;
    QorMenuCarPreview* m_pCarPreview = nullptr; // the host's, may be none
    bool m_bReviewMode = false;
    bool m_bInputLocked = false;
    // Guards the timed unlock and the card animations against a menu already gone.
    QorLifeToken m_pLife = QorMakeLifeToken();
};
