#pragma once
// Texture baker: renders a HUD item list into a texture (a car's body texture gets its
// livery this way). A bake is asynchronous like the device's: Bake queues it, the next
// Update paints it and then calls the requester back on the main thread. Headless, the
// painting keeps the list's visible nodes as the texture's layers (TextureLayer).
#include <vector>

#include "platform/core/Callback.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"

namespace Brenmor::Graphics {

class TextureBaker {
public:
    static TextureBaker* GetInstance();
    // Drops every queued bake without calling back (tests, shut-down).
    static void ResetInstance();

    // Queues a bake of the list into the texture; the id (>= 0) names it for Cancel.
    // -1, logged, when the list or the texture is missing.
    int Bake(const StrongPtr<HudItemList>& pList, BaseTexture* pTarget, const CallbackPtr& onDone);
    // Drops a queued bake: the texture keeps its contents and nobody is called back.
    // False for an id that is not queued (done, cancelled or never given).
    bool Cancel(int iId);
    // Paints every bake queued before this call, in order, then calls their requesters.
    void Update();
    int GetPendingCount() const { return static_cast<int>(m_pending.size()); }

    // The layers a node tree paints: its visible panels and labels in depth-first order
    // (a node before its children, children back to front); a hidden node hides its
    // sub-tree. The root itself paints nothing.
    static void ComposeLayers(const HudNode& root, std::vector<TextureLayer>& out);

private:
    struct Pending {
        int iId = -1;
        StrongPtr<HudItemList> pList;
        StrongPtr<BaseTexture> pTarget;
        CallbackPtr onDone;
    };
    std::vector<Pending> m_pending;
    std::vector<Pending>* m_pCalling = nullptr; // bakes whose requesters Update is calling
    int m_iNextId = 0;
};

} // namespace Brenmor::Graphics
