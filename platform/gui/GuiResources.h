#pragma once
// GUI resources described by our own small text manifests (see docs/scenes.md): Flash-style
// scenes (a node tree with timelines and labels), skin sets, fonts, textures and effects,
// each with the engine's resource manager that loads it by path.
#include "platform/core/Intrusive.h"
#include "platform/render/TextureLayer.h"
#include "platform/resource/GenericResourceManager.h"

#include <map>
#include <string>
#include <vector>

namespace Brenmor::Graphics {

// A named frame range of a timeline; frames are 0-based and inclusive.
struct FlashLabel {
    std::string sName;
    int iStartFrame = 0;
    int iEndFrame = 0;
};

enum class FlashNodeKind { Node, Dummy, Text, Clip };

// One node of a scene manifest. A clip has a timeline of its own.
struct FlashSceneNode {
    std::string sName;
    FlashNodeKind eKind = FlashNodeKind::Node;
    std::string sText;       // initial text of a text node (UTF-8)
    int iFrameCount = 1;     // clips: timeline length, >= 1
    float fFrameRate = 30.f; // clips: frames per second, > 0
    std::vector<FlashLabel> labels;
    std::vector<FlashSceneNode> children;

    const FlashLabel* FindLabel(const std::string& sLabel) const;
};

class FlashResource : public Core::Reference {
public:
    size_t SizeOf() const override { return sizeof(FlashResource); }
    FlashSceneNode m_root; // the scene itself: a clip named after nothing
};

struct SkinDefinition {
    std::string sName;
    float fWidth = 0.f, fHeight = 0.f; // HUD units
};

class Skinset : public Core::Reference {
public:
    size_t SizeOf() const override { return sizeof(Skinset); }
    const SkinDefinition* FindSkin(const std::string& sName) const;
    std::vector<SkinDefinition> m_skins;
};

class Font : public Core::Reference {
public:
    size_t SizeOf() const override { return sizeof(Font); }
    std::string m_sName;
    float m_fSize = 32.f; // HUD units
};

class BaseTexture : public Core::Reference {
public:
    size_t SizeOf() const override { return sizeof(BaseTexture); }
    int m_iWidth = 1, m_iHeight = 1; // texels
    // What the texture baker last painted into it, in drawing order; empty until a bake.
    std::vector<TextureLayer> m_layers;
    int m_iBakeCount = 0; // bakes completed into this texture
};

class Effect : public Core::Reference {
public:
    size_t SizeOf() const override { return sizeof(Effect); }
    std::string m_sName;
};

// Parses a scene manifest; on a fault logs "<path>:<line>: <reason>" and returns false.
bool ParseSceneManifest(const std::string& sPath, const std::string& sText, FlashSceneNode& root);
bool ParseSkinsetManifest(const std::string& sPath, const std::string& sText, Skinset& skinset);
bool ParseFontManifest(const std::string& sPath, const std::string& sText, Font& font);
bool ParseTextureManifest(const std::string& sPath, const std::string& sText, BaseTexture& texture);
bool ParseEffectManifest(const std::string& sPath, const std::string& sText, Effect& effect);

class FlashResourceManager : public Core::GenericResourceManager<FlashResource> {
protected:
    FlashResource* CreateResource(const std::string& sPath, const std::string& sContents) override;
    const char* GetLoadFunctionName() const override { return "GenericResourceManager<FlashResource>::Load"; }
};
class SkinsetManager : public Core::GenericResourceManager<Skinset> {
protected:
    Skinset* CreateResource(const std::string& sPath, const std::string& sContents) override;
    const char* GetLoadFunctionName() const override { return "GenericResourceManager<Skinset>::Load"; }
};
class FontManager : public Core::GenericResourceManager<Font> {
protected:
    Font* CreateResource(const std::string& sPath, const std::string& sContents) override;
    const char* GetLoadFunctionName() const override { return "GenericResourceManager<Font>::Load"; }
};
class TextureManager : public Core::GenericResourceManager<BaseTexture> {
protected:
    BaseTexture* CreateResource(const std::string& sPath, const std::string& sContents) override;
    const char* GetLoadFunctionName() const override { return "GenericResourceManager<BaseTexture>::Load"; }
};
class EffectManager : public Core::GenericResourceManager<Effect> {
protected:
    Effect* CreateResource(const std::string& sPath, const std::string& sContents) override;
    const char* GetLoadFunctionName() const override { return "GenericResourceManager<Effect>::Load"; }
};

FlashResourceManager* GetFlashResourceManager();
SkinsetManager* GetSkinsetManager();
FontManager* GetFontManager();
TextureManager* GetTextureManager();
EffectManager* GetEffectManager();
// Empties every cache (tests; level changes).
void ResetResourceManagers();

using FlashResourcePtr = StrongPtr<Core::ResourcePtrHolder<FlashResource>>;
using SkinsetPtr = StrongPtr<Core::ResourcePtrHolder<Skinset>>;
using FontPtr = StrongPtr<Core::ResourcePtrHolder<Font>>;
using TexturePtr = StrongPtr<Core::ResourcePtrHolder<BaseTexture>>;
using EffectPtr = StrongPtr<Core::ResourcePtrHolder<Effect>>;

} // namespace Brenmor::Graphics
