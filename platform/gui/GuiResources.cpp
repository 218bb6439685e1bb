/*
 * Turns the text manifests of GUI resources into objects: scenes, skin sets, fonts, textures and
 * effects. Every parser first cuts the text into numbered, indented lines of words, then checks
 * keywords, word counts and ranges, and stops at the first fault with a logged message and false.
 * Scenes take the most work: indentation gives the nesting, so the parser keeps a stack of open
 * nodes and settles a clip's labels when that clip closes. The resource managers wrap the parsers,
 * returning a new object on success and null on a fault. Each manager is a single shared instance,
 * created when first asked for.
 */
#include "platform/gui/GuiResources.h"

#include "platform/core/Log.h"
#include "platform/core/XmlNesting.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <sstream>

namespace Brenmor::Graphics {
namespace {

constexpr int kMaxFrames = 100000;   // about an hour at 30 frames per second
constexpr size_t kMaxNodes = 10000;  // per scene
constexpr size_t kMaxNameLength = 128;

// One manifest line cut into words; a double-quoted word may hold spaces.
struct ManifestLine {
    // Counted from 1 over all lines of the text, skipped ones included, so messages point at the
    // line an editor shows.
    int iNumber = 0;
    // Leading blanks counted as characters: a tab weighs the same as one space, so mixing the two
    // changes the nesting.
    int iIndent = 0;
    std::vector<std::string> words;
};

// Blank lines and comment lines are dropped here, so a line that reaches a parser has at least one
// word and words[0] can be read without a check. That word may still be empty, as "" gives an
// empty one.
bool SplitLines(const std::string& sPath, const std::string& sText, std::vector<ManifestLine>& lines)
{
    std::istringstream stream(sText);
    std::string sLine;
    int iNumber = 0;
    while (std::getline(stream, sLine)) {
        ++iNumber;
        // getline cuts at the newline only; without this, a file with Windows line ends would
        // carry a carriage return in its last word and numbers there would fail to parse.
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        size_t i = 0;
        while (i < sLine.size() && (sLine[i] == ' ' || sLine[i] == '\t'))
            ++i;
        // A '#' opens a comment only as the first non-blank character; further along a line it is
        // ordinary text.
        if (i == sLine.size() || sLine[i] == '#')
            continue;
        ManifestLine line;
        line.iNumber = iNumber;
        line.iIndent = static_cast<int>(i);
        while (i < sLine.size()) {
            if (sLine[i] == ' ' || sLine[i] == '\t') {
                ++i;
                continue;
            }
            std::string sWord;
            // Quotes count only at the start of a word and there is no escape for a quote inside.
            // The closing quote ends the word even with no space after it: "a b"c gives the two
            // words a b and c.
            if (sLine[i] == '"') {
                const size_t end = sLine.find('"', i + 1);
                if (end == std::string::npos) {
                    QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: unterminated quoted text", sPath.c_str(), iNumber);
                    return false;
                }
                sWord = sLine.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                const size_t start = i;
                while (i < sLine.size() && sLine[i] != ' ' && sLine[i] != '\t')
                    ++i;
                sWord = sLine.substr(start, i - start);
            }
            line.words.push_back(std::move(sWord));
        }
        lines.push_back(std::move(line));
    }
    return true;
}

// The whole word must be a number: from_chars stops at the first character it can't use, so "12x"
// is refused by the end check. An empty word, a leading '+' and a value too large for int fail as
// well. After "12x" iOut already holds 12, so callers must not use it on false.
bool ParseInt(const std::string& sWord, int& iOut)
{
    const char* pEnd = sWord.data() + sWord.size();
    auto result = std::from_chars(sWord.data(), pEnd, iOut);
    return result.ec == std::errc() && result.ptr == pEnd;
}

bool ParseFloat(const std::string& sWord, float& fOut)
{
    const char* pEnd = sWord.data() + sWord.size();
    auto result = std::from_chars(sWord.data(), pEnd, fOut);
    return result.ec == std::errc() && result.ptr == pEnd;
}

// Reads "key=value" options; unknown keys and bad values are faults.
bool ReadClipOptions(const std::string& sPath, const ManifestLine& line, size_t first, FlashSceneNode& node)
{
    for (size_t i = first; i < line.words.size(); ++i) {
        const std::string& sWord = line.words[i];
        const size_t eq = sWord.find('=');
        const std::string sKey = sWord.substr(0, eq);
        // A word without '=' gets an empty value, which neither number parser accepts, so a bare
        // "frames" is refused like a bad number. When a key is repeated, the last value stays.
        const std::string sValue = eq == std::string::npos ? "" : sWord.substr(eq + 1);
        if (sKey == "frames") {
            if (!ParseInt(sValue, node.iFrameCount) || node.iFrameCount < 1 || node.iFrameCount > kMaxFrames) {
                QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: frames must be 1 to %d", sPath.c_str(), line.iNumber, kMaxFrames);
                return false;
            }
        } else if (sKey == "fps") {
            // Written as !(x > 0) rather than x <= 0 so that "nan", which from_chars accepts, is
            // refused too.
            if (!ParseFloat(sValue, node.fFrameRate) || !(node.fFrameRate > 0.f) || node.fFrameRate > 1000.f) {
                QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: fps must be above 0 and at most 1000", sPath.c_str(), line.iNumber);
                return false;
            }
        } else {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: unknown option '%s'", sPath.c_str(), line.iNumber, sWord.c_str());
            return false;
        }
    }
    return true;
}

// Fills in label ends that were left open and checks every label against the timeline.
bool FinishClip(const std::string& sPath, FlashSceneNode& clip, const std::vector<int>& labelLines,
                const std::vector<bool>& openEnds)
{
    for (size_t i = 0; i < clip.labels.size(); ++i) {
        FlashLabel& label = clip.labels[i];
        if (openEnds[i]) {
            // An open label runs up to the frame before the next higher start, or to the last
            // frame. With 100 frames and open labels at 0, 40 and 70 the ranges are 0-39, 40-69
            // and 70-99. The order in the manifest doesn't matter, and labels sharing a start
            // don't cut each other short.
            int iEnd = clip.iFrameCount - 1;
            for (const FlashLabel& other : clip.labels)
                if (other.iStartFrame > label.iStartFrame)
                    iEnd = std::min(iEnd, other.iStartFrame - 1);
            label.iEndFrame = iEnd;
        }
        // Also catches an open label that starts past the timeline: with 10 frames and a start of
        // 12 the end becomes 9, which is below the start.
        if (label.iStartFrame < 0 || label.iEndFrame < label.iStartFrame || label.iEndFrame >= clip.iFrameCount) {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: label '%s' lies outside frames 0 to %d", sPath.c_str(),
                    labelLines[i], label.sName.c_str(), clip.iFrameCount - 1);
            return false;
        }
    }
    return true;
}

// A node whose child lines may still follow. The two vectors gain one entry for each label added
// to pNode, in the same order; FinishClip relies on that.
struct OpenNode {
    FlashSceneNode* pNode;
    int iIndent;
    std::vector<int> labelLines;
    std::vector<bool> openEnds;
};

} // namespace

// Exact, case-sensitive match, or null. The pointer leads into the labels vector, so adding labels
// can invalidate it.
const FlashLabel* FlashSceneNode::FindLabel(const std::string& sLabel) const
{
    for (const FlashLabel& label : labels)
        if (label.sName == sLabel)
            return &label;
    return nullptr;
}

// The skin set parser does not refuse repeated names; the first one declared is the one found.
const SkinDefinition* Skinset::FindSkin(const std::string& sName) const
{
    for (const SkinDefinition& skin : m_skins)
        if (skin.sName == sName)
            return &skin;
    return nullptr;
}

// Works on a local tree and moves it to rootOut at the very end, so a failed parse leaves the
// caller's node untouched.
bool ParseSceneManifest(const std::string& sPath, const std::string& sText, FlashSceneNode& rootOut)
{
    std::vector<ManifestLine> lines;
    if (!SplitLines(sPath, sText, lines))
        return false;
    if (lines.empty() || lines[0].words[0] != "scene") {
        QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: a scene manifest starts with 'scene'", sPath.c_str(),
                lines.empty() ? 1 : lines[0].iNumber);
        return false;
    }
    FlashSceneNode root;
    root.eKind = FlashNodeKind::Clip;
    if (!ReadClipOptions(sPath, lines[0], 1, root))
        return false;

    // Stack of the nodes that can still take children, innermost last. Pointers stay valid:
    // a node's children vector only grows while that node is the innermost open one.
    std::vector<OpenNode> open;
    // Indent -1 lies below that of any real line, so even an unindented line becomes a child of
    // the scene.
    open.push_back({&root, -1, {}, {}});
    size_t nodeCount = 0;
    // Pops the node even when its labels are faulty; callers give up on false, so the stack is not
    // used after that.
    auto closeInnermost = [&]() {
        OpenNode& top = open.back();
        const bool bOk = top.pNode->eKind != FlashNodeKind::Clip ||
                         FinishClip(sPath, *top.pNode, top.labelLines, top.openEnds);
        open.pop_back();
        return bOk;
    };

    for (size_t i = 1; i < lines.size(); ++i) {
        const ManifestLine& line = lines[i];
        // Closes nodes indented as far as this line or further; what remains on top is the parent.
        // With nodes open at 0, 2 and 4, a line at 2 closes the ones at 4 and 2 and goes under the
        // one at 0. The scene itself stays open until all lines are read.
        while (open.size() > 1 && open.back().iIndent >= line.iIndent)
            if (!closeInnermost())
                return false;
        OpenNode& parent = open.back();
        const std::string& sKeyword = line.words[0];

        // A label belongs to the clip directly enclosing it and is not put on the stack, so it
        // can't become a parent: a line indented deeper than a label still goes to the same open
        // node.
        if (sKeyword == "label") {
            FlashLabel label;
            bool bOk = line.words.size() == 3 || line.words.size() == 4;
            if (bOk) {
                label.sName = line.words[1];
                bOk = ParseInt(line.words[2], label.iStartFrame) &&
                      (line.words.size() == 3 || ParseInt(line.words[3], label.iEndFrame));
            }
            if (!bOk) {
                QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: expected 'label <name> <first frame> [last frame]'",
                        sPath.c_str(), line.iNumber);
                return false;
            }
            if (parent.pNode->eKind != FlashNodeKind::Clip) {
                QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: label '%s' outside a clip", sPath.c_str(), line.iNumber,
                        label.sName.c_str());
                return false;
            }
            // FindLabel returns the first match, so a second label of the same name could not be
            // reached. Separate clips may reuse a name.
            if (parent.pNode->FindLabel(label.sName)) {
                QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: label '%s' declared twice", sPath.c_str(), line.iNumber,
                        label.sName.c_str());
                return false;
            }
            parent.pNode->labels.push_back(label);
            parent.labelLines.push_back(line.iNumber);
            // Three words mean no last frame was given. The range is not checked yet; that waits
            // for FinishClip.
            parent.openEnds.push_back(line.words.size() == 3);
            continue;
        }

        FlashSceneNode node;
        if (sKeyword == "node")
            node.eKind = FlashNodeKind::Node;
        else if (sKeyword == "dummy")
            node.eKind = FlashNodeKind::Dummy;
        else if (sKeyword == "text")
            node.eKind = FlashNodeKind::Text;
        else if (sKeyword == "clip")
            node.eKind = FlashNodeKind::Clip;
        else {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: unknown keyword '%s'", sPath.c_str(), line.iNumber, sKeyword.c_str());
            return false;
        }
        // Scenes are looked up by dotted path, where a dot separates names, so a name may not
        // contain one. The length limit counts bytes, not characters.
        if (line.words.size() < 2 || line.words[1].empty() || line.words[1].size() > kMaxNameLength ||
            line.words[1].find('.') != std::string::npos) {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: a node needs a name without dots", sPath.c_str(), line.iNumber);
            return false;
        }
        if (parent.pNode->eKind == FlashNodeKind::Text) {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: a text node has no children", sPath.c_str(), line.iNumber);
            return false;
        }
        node.sName = line.words[1];
        if (node.eKind == FlashNodeKind::Clip) {
            node.iFrameCount = 1;
            if (!ReadClipOptions(sPath, line, 2, node))
                return false;
        } else if (node.eKind == FlashNodeKind::Text) {
            if (line.words.size() > 3) {
                QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: quote a text with spaces", sPath.c_str(), line.iNumber);
                return false;
            }
            if (line.words.size() == 3)
                node.sText = line.words[2];
        } else if (line.words.size() > 2) {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: unexpected words after '%s'", sPath.c_str(), line.iNumber,
                    node.sName.c_str());
            return false;
        }
        // open holds the scene (level 1) down to the parent; readers of the tree recurse per level
        if (open.size() + 1 > static_cast<size_t>(Core::kMaxNestingDepth)) {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: nodes nested deeper than %d", sPath.c_str(), line.iNumber,
                    Core::kMaxNestingDepth);
            return false;
        }
        // Counts the whole tree without the scene itself: node 10,000 is still accepted, the next
        // is not.
        if (++nodeCount > kMaxNodes) {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: more than %zu nodes", sPath.c_str(), line.iNumber, kMaxNodes);
            return false;
        }
        // May move the parent's earlier children in memory. Their stack entries were closed above,
        // so no open pointer refers to them.
        parent.pNode->children.push_back(std::move(node));
        // The pointer is taken only after the node sits in its final parent. This push may
        // reallocate the stack and leave the reference parent dangling, so it must stay the last
        // step of the loop that uses parent.
        open.push_back({&parent.pNode->children.back(), line.iIndent, {}, {}});
    }
    // Clips still open at the end of the text get their labels checked here, innermost first and
    // the scene last.
    while (!open.empty())
        if (!closeInnermost())
            return false;
    rootOut = std::move(root);
    return true;
}

// Skins are appended as they are read, so on a fault the set keeps those before the bad line;
// CreateFromManifest throws the whole object away in that case.
bool ParseSkinsetManifest(const std::string& sPath, const std::string& sText, Skinset& skinset)
{
    std::vector<ManifestLine> lines;
    if (!SplitLines(sPath, sText, lines))
        return false;
    if (lines.empty() || lines[0].words != std::vector<std::string>{"skinset"}) {
        QMU_LOG(Core::LOG_ERROR, 5, "%s:1: a skin set manifest starts with 'skinset'", sPath.c_str());
        return false;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        const ManifestLine& line = lines[i];
        SkinDefinition skin;
        // The word count is tested first because the later terms index into words. A width or
        // height of 0 is accepted, a negative one is not.
        if (line.words.size() != 4 || line.words[0] != "skin" || !ParseFloat(line.words[2], skin.fWidth) ||
            !ParseFloat(line.words[3], skin.fHeight) || skin.fWidth < 0.f || skin.fHeight < 0.f) {
            QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: expected 'skin <name> <width> <height>'", sPath.c_str(),
                    line.iNumber);
            return false;
        }
        skin.sName = line.words[1];
        skinset.m_skins.push_back(skin);
    }
    return true;
}

bool ParseFontManifest(const std::string& sPath, const std::string& sText, Font& font)
{
    std::vector<ManifestLine> lines;
    if (!SplitLines(sPath, sText, lines))
        return false;
    // The manifest must be exactly one line once blanks and comments are dropped.
    if (lines.size() != 1 || lines[0].words.size() < 2 || lines[0].words.size() > 3 || lines[0].words[0] != "font") {
        QMU_LOG(Core::LOG_ERROR, 5, "%s:1: expected 'font <name> [size]'", sPath.c_str());
        return false;
    }
    font.m_sName = lines[0].words[1];
    // Without a third word the font keeps its default size of 32. The negated comparison refuses
    // "nan" as well as 0 and below.
    if (lines[0].words.size() == 3 && (!ParseFloat(lines[0].words[2], font.m_fSize) || !(font.m_fSize > 0.f))) {
        QMU_LOG(Core::LOG_ERROR, 5, "%s:%d: a font size is above 0", sPath.c_str(), lines[0].iNumber);
        return false;
    }
    return true;
}

bool ParseTextureManifest(const std::string& sPath, const std::string& sText, BaseTexture& texture)
{
    std::vector<ManifestLine> lines;
    if (!SplitLines(sPath, sText, lines))
        return false;
    if (lines.size() != 1 || lines[0].words.size() != 3 || lines[0].words[0] != "texture" ||
        !ParseInt(lines[0].words[1], texture.m_iWidth) || !ParseInt(lines[0].words[2], texture.m_iHeight) ||
        texture.m_iWidth < 1 || texture.m_iHeight < 1) {
        QMU_LOG(Core::LOG_ERROR, 5, "%s:1: expected 'texture <width> <height>'", sPath.c_str());
        return false;
    }
    return true;
}

bool ParseEffectManifest(const std::string& sPath, const std::string& sText, Effect& effect)
{
    std::vector<ManifestLine> lines;
    if (!SplitLines(sPath, sText, lines))
        return false;
    if (lines.size() != 1 || lines[0].words.size() != 2 || lines[0].words[0] != "effect") {
        QMU_LOG(Core::LOG_ERROR, 5, "%s:1: expected 'effect <name>'", sPath.c_str());
        return false;
    }
    effect.m_sName = lines[0].words[1];
    return true;
}

namespace {
// Shared by the managers whose parser fills the resource object directly. The unique_ptr frees a
// half-filled object when parsing fails; on success release() hands ownership to the caller as a
// raw pointer.
template <typename T, typename Parse>
T* CreateFromManifest(const std::string& sPath, const std::string& sContents, Parse parse)
{
    auto pResource = std::make_unique<T>();
    if (!parse(sPath, sContents, *pResource))
        return nullptr;
    return pResource.release();
}
} // namespace

// Doesn't use the template above because the scene parser fills a FlashSceneNode, here the
// resource's root, and not the resource itself.
FlashResource* FlashResourceManager::CreateResource(const std::string& sPath, const std::string& sContents)
{
    auto pResource = std::make_unique<FlashResource>();
    if (!ParseSceneManifest(sPath, sContents, pResource->m_root))
        return nullptr;
    return pResource.release();
}
Skinset* SkinsetManager::CreateResource(const std::string& sPath, const std::string& sContents)
{
    return CreateFromManifest<Skinset>(sPath, sContents, ParseSkinsetManifest);
}
Font* FontManager::CreateResource(const std::string& sPath, const std::string& sContents)
{
    return CreateFromManifest<Font>(sPath, sContents, ParseFontManifest);
}
BaseTexture* TextureManager::CreateResource(const std::string& sPath, const std::string& sContents)
{
    return CreateFromManifest<BaseTexture>(sPath, sContents, ParseTextureManifest);
}
Effect* EffectManager::CreateResource(const std::string& sPath, const std::string& sContents)
{
    return CreateFromManifest<Effect>(sPath, sContents, ParseEffectManifest);
}

// As a local static, the manager is built on the first call, so code running during static
// initialisation can use it too. The caller must not delete the pointer; the same holds for the
// getters below.
FlashResourceManager* GetFlashResourceManager()
{
    static FlashResourceManager s_manager;
    return &s_manager;
}
SkinsetManager* GetSkinsetManager()
{
    static SkinsetManager s_manager;
    return &s_manager;
}
FontManager* GetFontManager()
{
    static FontManager s_manager;
    return &s_manager;
}
TextureManager* GetTextureManager()
{
    static TextureManager s_manager;
    return &s_manager;
}
EffectManager* GetEffectManager()
{
    static EffectManager s_manager;
    return &s_manager;
}

// A newly added manager needs its own line here, or its cache would outlive a reset.
void ResetResourceManagers()
{
    GetFlashResourceManager()->Clear();
    GetSkinsetManager()->Clear();
    GetFontManager()->Clear();
    GetTextureManager()->Clear();
    GetEffectManager()->Clear();
}

} // namespace Brenmor::Graphics
