#pragma once
// One page of the garage: the car's setup parts of one tuning category (front suspension,
// rear suspension, transmission, brake), each drawn as a gauge that left and right move one
// step at a time. The page only holds steps and step counts; the garage turns levels into
// steps when it fills the page and steps back into levels when it stores it.
//
// A part whose animation name is "brakesBias" is drawn with the brake-bias gauge, whose
// timeline is labelled around its middle ("Etape0"), not with the bar gauge.
#include "game/menu/framework/QorNavigationSubmenu.h"
#include "game/race/data/CarData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CarParameter;

class QorGarageSettingsPage : public QorNavigationSubmenu {
public:
    static constexpr int kNoCategory = 4;      // QorCarTuningCategory "none"
    static constexpr float kClockPerStep = 0.125f; // one eighth of the bar per step, whatever the count
    static constexpr const char* kBrakeBiasAnim = "brakesBias";

    QorGarageSettingsPage();
    ~QorGarageSettingsPage() override;

    // The base Create (its failure is returned), then the highlight's gauges and the parts of
    // the page's category, in the order of the "CarTuningParameters" factory. 0 or the base's
    // status.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // The camera of the selected part, else the page's own.
    Brenmor::StringId GetWantedCamera() const override;
    void FillItem(Brenmor::Graphics::HudNode* pCell, int iIndex, bool bPrevious) override;
    int GetItemCount() const override { return static_cast<int>(m_apParts.size()); }
    // The gauge's position as a player reads it: "5/9" for the fifth step of nine.
    std::u16string GetShownValue(int iEntry) const override;
    // One step down / up; refused silently at either end.
    void MoveLeft() override;
    void MoveRight() override;

    void SetCategory(int eCategory) { m_eCategory = eCategory; }
    int GetCategory() const { return m_eCategory; }
    const std::vector<const CarParameter*>& GetParts() const { return m_apParts; }
    // The selected part, or null on an empty page.
    const CarParameter* GetSelectedPart() const;

    // Steps and counts per part; an unknown part reads 0.
    uint8_t GetStep(const CarParameter* pPart) const;
    uint8_t GetStepCount(const CarParameter* pPart) const;
    // The step is clamped below the count (a count of 0 is taken as 1).
    void SetStep(const CarParameter* pPart, uint8_t uStep);
    void SetStepCount(const CarParameter* pPart, uint8_t uCount);

    static bool IsBrakeBias(const CarParameter& part) { return part.m_sAnim == kBrakeBiasAnim; }
    // The brake-bias timeline's label for a step 0..8 and the frame offset of its bar:
    // 4 "Etape0", 0..3 "Left_<4 - step>", 5..7 "Right_<step - 3>", 8 "_END"; the offset is
    // 1 for steps 1 to 3, else 0.
    static std::string GetBrakeBiasLabel(int iStep, int& iFrameOffset);

private:
    // The selected part's gauge moved to its step: a brake-bias part jumps its bar and arrows
    // to the label's frame, a normal one slides them to step x 1/8.
    void AnimateSelectedGauge(const CarParameter& part, uint8_t uStep);
    void UnlockSpecialist();

    std::vector<const CarParameter*> m_apParts; // not owned: elements of the factory
    std::map<const CarParameter*, uint8_t> m_Steps;
    std::map<const CarParameter*, uint8_t> m_StepCounts;
    int m_eCategory = kNoCategory;
};
