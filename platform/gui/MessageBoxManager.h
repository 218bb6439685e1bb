#pragma once
// Prompts: message boxes named by an id ("PromptCancel", "ContentLocked", ...) with an
// optional yes and no callback, one box per layer. The box on the highest layer is on top
// and takes the inputs: Validate answers yes, Cancel answers no. Answering hides the box
// first, then runs the callback. Prompts popped without a layer go to layer 0; the game
// puts its own prompts on layer 1 and its waiting boxes and errors on layers 3 and 4.
#include "platform/core/Callback.h"
#include "platform/core/StringId.h"
#include "platform/input/GenericInputHandler.h"

#include <array>
#include <cstdint>
#include <memory>

// One layer's box.
class QMUMessageBoxContainer : public Brenmor::Input::GenericInputHandler {
public:
    // Prompts sit above every menu and submenu.
    static constexpr int kPriority = 100;

    // A higher layer is above a lower one.
    int GetPriority() const override { return kPriority + m_iLayer; }
    void Validate() override { Answer(true); }
    void Cancel() override { Answer(false); }

    void SetCallbacks(Brenmor::CallbackPtr pYes, Brenmor::CallbackPtr pNo);
    Brenmor::StringId GetId() const { return m_sId; }
    int GetLayer() const { return m_iLayer; }
    bool IsShown() const { return m_bShown; }
    bool HasNoButton() const { return static_cast<bool>(m_pNo); }
    // The byte the box was popped with (its meaning is the caller's; 0 when none was given).
    uint8_t GetFlag() const { return m_uFlag; }
    // Hides the box, then runs the yes or no callback. Returns the callback's result.
    int Answer(bool bYes);

private:
    Brenmor::StringId m_sId;
    int m_iLayer = 0;
    bool m_bShown = false;
    uint8_t m_uFlag = 0;
    Brenmor::CallbackPtr m_pYes;
    Brenmor::CallbackPtr m_pNo;

public:
    // Used by the manager.
    void Show(Brenmor::StringId sId, int iLayer, Brenmor::CallbackPtr pYes, Brenmor::CallbackPtr pNo,
              uint8_t uFlag = 0);
    void Hide();
};

namespace Brenmor::Game {

class MessageBoxManager {
public:
    static constexpr int kLayerCount = 8;
    static constexpr int kDefaultLayer = 0;

    static MessageBoxManager* GetInstance();
    static void ResetInstance();

    // Shows the box on its layer (replacing, without answer, a box already there).
    // Returns 0, or 0x10000 for a layer outside 0..7.
    int PopMessageBox(StringId sId, CallbackPtr pYes = nullptr, CallbackPtr pNo = nullptr,
                      int iLayer = kDefaultLayer);
    // The same on a given layer, with a byte kept on the box (GetFlag).
    int PopMessageBox(int iLayer, StringId sId, uint8_t uFlag, CallbackPtr pFirst, CallbackPtr pSecond);
    // Hides the box of a layer, or every box for a negative layer; no callback runs.
    void HideMessageBox(int iLayer = -1);
    // A box with this id is shown on some layer.
    bool IsMessagePoped(StringId sId) const;
    // A box is shown on this layer (false outside 0..7).
    bool IsMessagePoped(int iLayer) const;
    bool IsAMessageBoxPoped() const;
    // The layer's container (shown or not); null outside 0..7.
    QMUMessageBoxContainer* GetMessageBox(int iLayer);
    // The shown box on the highest layer, or null.
    QMUMessageBoxContainer* GetTopMessageBox();
    // Answers the top box as the player would. Returns 0x10000 when no box is shown.
    int AnswerTopMessageBox(bool bYes);

private:
    MessageBoxManager() = default;
    std::array<QMUMessageBoxContainer, kLayerCount> m_layers;
};

} // namespace Brenmor::Game
