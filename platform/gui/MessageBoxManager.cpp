/*
 * Holds one reusable box per layer in a fixed array and leads a yes or no answer to the callback
 * the box was popped with. Popping stores the data in the layer's box and pushes it as an input
 * handler; answering or hiding takes it off again. Since the boxes exist for as long as the
 * manager does, the shown flag decides whether one counts in the searches.
 */
#include "platform/gui/MessageBoxManager.h"

#include "platform/core/Log.h"

void QMUMessageBoxContainer::SetCallbacks(Brenmor::CallbackPtr pYes, Brenmor::CallbackPtr pNo)
{
    m_pYes = std::move(pYes);
    m_pNo = std::move(pNo);
}

void QMUMessageBoxContainer::Show(Brenmor::StringId sId, int iLayer, Brenmor::CallbackPtr pYes,
                                  Brenmor::CallbackPtr pNo, uint8_t uFlag)
{
    m_sId = sId;
    m_iLayer = iLayer;
    m_uFlag = uFlag;
    m_pYes = std::move(pYes);
    m_pNo = std::move(pNo);
    m_bShown = true;
    // Pushed after the layer is stored, because GetPriority adds it to 100: a box on layer 3 has
    // priority 103.
    PushCurrentHandler(this);
}

void QMUMessageBoxContainer::Hide()
{
    m_bShown = false;
    if (IsHandlerExistInList(this))
        PopCurrentHandler(this);
    ClearBindings();
}

int QMUMessageBoxContainer::Answer(bool bYes)
{
    // Answering hides the box, so a second answer to the same prompt ends here with 0 and its
    // callback runs once.
    if (!m_bShown)
        return 0;
    // Take the callback before hiding: the callback may pop another box on this layer.
    Brenmor::CallbackPtr pCallback = bYes ? m_pYes : m_pNo;
    // Both are cleared before the callback runs: a box popped from it on this layer stores its own
    // pair here, which clearing later would wipe.
    m_pYes = nullptr;
    m_pNo = nullptr;
    Hide();
    return Brenmor::InvokeCallback(pCallback);
}

namespace Brenmor::Game {

namespace {
std::unique_ptr<MessageBoxManager>& Instance()
{
    // Not destroyed at exit: its boxes must not outlive the input handler stack.
    static auto* s_pInstance = new std::unique_ptr<MessageBoxManager>();
    return *s_pInstance;
}
} // namespace

MessageBoxManager* MessageBoxManager::GetInstance()
{
    auto& pInstance = Instance();
    if (!pInstance)
        pInstance.reset(new MessageBoxManager());
    return pInstance.get();
}

void MessageBoxManager::ResetInstance() { Instance().reset(); }

int MessageBoxManager::PopMessageBox(StringId sId, CallbackPtr pYes, CallbackPtr pNo, int iLayer)
{
    return PopMessageBox(iLayer, sId, 0, std::move(pYes), std::move(pNo));
}

int MessageBoxManager::PopMessageBox(int iLayer, StringId sId, uint8_t uFlag, CallbackPtr pYes, CallbackPtr pNo)
{
    if (iLayer < 0 || iLayer >= kLayerCount) {
        QMU_LOG(Core::LOG_ERROR, 5, "Message box '%s' on layer %d: layers are 0 to %d", sId.c_str(), iLayer,
                kLayerCount - 1);
        return 0x10000;
    }
    QMUMessageBoxContainer& box = m_layers[static_cast<size_t>(iLayer)];
    // The old box is hidden first so that its handler leaves the list before Show pushes the same
    // object again. Show then overwrites the old callbacks, which have not run.
    if (box.IsShown())
        box.Hide();
    box.Show(sId, iLayer, std::move(pYes), std::move(pNo), uFlag);
    return 0;
}

void MessageBoxManager::HideMessageBox(int iLayer)
{
    // A negative layer matches every i, layer 2 matches only i = 2, and a layer of 8 or more
    // matches none and does nothing.
    for (int i = 0; i < kLayerCount; ++i)
        if ((iLayer < 0 || i == iLayer) && m_layers[static_cast<size_t>(i)].IsShown()) {
            // Hide leaves the callbacks in place, so they are dropped here.
            m_layers[static_cast<size_t>(i)].SetCallbacks(nullptr, nullptr);
            m_layers[static_cast<size_t>(i)].Hide();
        }
}

bool MessageBoxManager::IsMessagePoped(StringId sId) const
{
    for (const QMUMessageBoxContainer& box : m_layers)
        if (box.IsShown() && box.GetId() == sId)
            return true;
    return false;
}

bool MessageBoxManager::IsMessagePoped(int iLayer) const
{
    return iLayer >= 0 && iLayer < kLayerCount && m_layers[static_cast<size_t>(iLayer)].IsShown();
}

bool MessageBoxManager::IsAMessageBoxPoped() const
{
    for (const QMUMessageBoxContainer& box : m_layers)
        if (box.IsShown())
            return true;
    return false;
}

QMUMessageBoxContainer* MessageBoxManager::GetMessageBox(int iLayer)
{
    if (iLayer < 0 || iLayer >= kLayerCount)
        return nullptr;
    return &m_layers[static_cast<size_t>(iLayer)];
}

QMUMessageBoxContainer* MessageBoxManager::GetTopMessageBox()
{
    // Searches from layer 7 down: with boxes on layers 1 and 4, the one on layer 4 is returned.
    for (int i = kLayerCount - 1; i >= 0; --i)
        if (m_layers[static_cast<size_t>(i)].IsShown())
            return &m_layers[static_cast<size_t>(i)];
    return nullptr;
}

int MessageBoxManager::AnswerTopMessageBox(bool bYes)
{
    QMUMessageBoxContainer* pBox = GetTopMessageBox();
    if (!pBox)
        return 0x10000;
    return pBox->Answer(bYes);
}

} // namespace Brenmor::Game
