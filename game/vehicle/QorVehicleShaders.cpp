/*
 * Gives one car its changing look: dirt, tyre compound, wheel shading, rain on the glass, wiper
 * sweep, paint colour, opacity and the switches each camera view needs. Start swaps the car's
 * shared materials for private copies, then offers every mesh material to a list of groups, which
 * keep the ones they recognise. Manage runs per frame and lets those groups write their shader
 * parameters before it moves the rain and wipers. Stop empties the group list, and Manage takes an
 * empty list as stopped. Camera views work as pairs: LeaveView undoes what ApplyView did, using
 * settings saved on entry, so a view must be left before the next is applied.
 */
#include "game/vehicle/QorVehicleShaders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorFindNode.h"
#include "game/vehicle/QorVehicle.h"
#include "game/world/QorSurfaceLevel.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualPath.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/render/Renderer.h"
#include "platform/render/WeatherRenderer.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

using namespace Brenmor;
using Graphics::GraphNode;
using Graphics::Material;
using Graphics::Mesh;

QMU_IMPLEMENT_TYPE(QorVehicleShaders, "QorVehicleShaders", GameServices::Component)

namespace {

// Render flag bits of the renderer's meshes.
constexpr uint32_t kFlag16 = 16, kFlag64 = 64, kFlag128 = 128, kFlag512 = 512, kFlag2048 = 2048;
constexpr float kWiperSpeed = 0.4f;         // wiper time per second of game time
constexpr float kInternOcclusion = 0.3f;    // the cabin lies in the body's shade
constexpr float kSteeringWheelBounds = 4.f; // the animated wheel leaves its authored box
constexpr float kLodDistanceScale = 100.f;
// Replaces the whole SSAO parameter set in both cockpit views; ApplyView saves the previous set
// first so that LeaveView can put it back.
const Math::Vector3 kCockpitSsao(0.16f, 2.5f, 6.0f);

// The material's vector parameter of that name, as GetVector finds it (names are never
// declared twice), or null. Every car sets its coat and opacity parameters on every frame,
// and some of its materials (the lamps) declare no coat: where the parameter was found, or
// that it was not, is kept with the definition's layout stamp, and the list is searched
// again only once the definition was declared into or assigned since.
const Graphics::MaterialDefinition::Parameter* FindKeptVector(const Material& material, StringId name,
                                                              QorMaterialGroup::KeptPlace& kept)
{
    const Graphics::MaterialDefinition& definition = material.GetDefinition();
    const std::vector<Graphics::MaterialDefinition::Parameter>& parameters = definition.GetParameters();
    if (kept.uLayout != definition.GetLayoutStamp()) {
        // The stamp is taken before the search, so a failed search is remembered as well: with iAt
        // at -1, later calls skip the loop until the layout changes.
        kept.uLayout = definition.GetLayoutStamp();
        kept.iAt = -1;
        for (size_t u = 0; u < parameters.size(); ++u)
            if (parameters[u].name == name) {
                // The first parameter of that name ends the search even when it is not a vector;
                // iAt then stays -1 and the caller sees no parameter.
                if (parameters[u].eKind == Graphics::MaterialDefinition::Kind::Vector)
                    kept.iAt = static_cast<int32_t>(u);
                break;
            }
    }
    // Cast to size_t, -1 becomes the largest value, so the one comparison below rejects both a
    // missing parameter and an index past the end.
    const size_t uAt = static_cast<size_t>(kept.iAt); // -1: none, beyond any list
    return uAt < parameters.size() ? &parameters[uAt] : nullptr;
}

// Changes one component (0 is x, 3 is w) and keeps the other three, so the dirt coat, colour and
// opacity can share vectors without overwriting each other.
void SetVectorComponent(Material& material, StringId name, int iComponent, float fValue,
                        QorMaterialGroup::KeptPlace& kept)
{
    // as GetVector: nothing without a vector parameter of that name
    const Graphics::MaterialDefinition::Parameter* p = FindKeptVector(material, name, kept);
    if (!p)
        return;
    // Works on a copy, because the kept parameter is read-only here; the change goes back through
    // SetVector by name.
    Math::Vector4 v = p->value;
    float* af[4] = {&v.x, &v.y, &v.z, &v.w};
    // every car sets its dirt coat on every frame, nearly always to the value it holds: that
    // write (a second search of the parameters) would leave the very same bits
    if (std::memcmp(af[iComponent], &fValue, sizeof(fValue)) == 0)
        return;
    *af[iComponent] = fValue;
    material.GetDefinition().SetVector(name, v);
}

// Every distinct material of the mesh, all its LODs, in order.
std::vector<Material*> MeshMaterials(const Mesh& mesh)
{
    // A material used by several LODs is listed once, at its first appearance, so Start offers it
    // to the groups once per mesh. Empty material slots are left out.
    std::vector<Material*> materials;
    for (size_t uLod = 0; uLod < mesh.GetLodCount(); ++uLod)
        for (size_t i = 0; i < mesh.GetLodMaterialCount(uLod); ++i)
            if (Material* p = mesh.GetLodMaterial(uLod, i); p && std::find(materials.begin(), materials.end(), p) == materials.end())
                materials.push_back(p);
    return materials;
}

// Lists a node before its children. Siblings are walked by the loop and only children by
// recursion, so the depth of the calls follows the depth of the tree; siblings of the starting
// node are not visited.
void CollectTree(GraphNode* pNode, std::vector<GraphNode*>& nodes)
{
    if (!pNode)
        return;
    nodes.push_back(pNode);
    for (GraphNode* pChild = pNode->GetChildNode(); pChild; pChild = pChild->GetSiblingNode())
        CollectTree(pChild, nodes);
}

// Adds the actor's own node tree, then those of its child actors in order. Start depends on this
// order when it counts heads and helmets.
void CollectActor(const GameServices::Actor& actor, std::vector<GraphNode*>& nodes)
{
    CollectTree(actor.GetNode(), nodes);
    for (const GameServices::Actor* pChild : actor.GetChildren())
        if (pChild)
            CollectActor(*pChild, nodes);
}

// Walks up through the parents. A node counts as below itself, so a mesh that is the wheel node
// passes; a null ancestor gives false, because the loop ends before null is compared.
bool IsBelow(const GraphNode* pNode, const GraphNode* pAncestor)
{
    for (; pNode; pNode = pNode->GetParentNode())
        if (pNode == pAncestor)
            return true;
    return false;
}

std::string Upper(std::string s)
{
    // The character is taken as unsigned because toupper is undefined for negative values, which
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool EndsWith(const std::string& s, const char* pEnd)
{
    const std::string sEnd(pEnd);
    // The length test must come first: for a shorter string the unsigned subtraction would wrap to
    // a huge start position and compare would throw.
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

// The angle is absolute, measured about the wiper's local z axis, so calling this every frame does
// not add up rotations. A car without that wiper node passes null and nothing happens.
void SetWiperAngle(GraphNode* pWiper, float fAngle)
{
    if (!pWiper)
        return;
    Math::Matrix34 m = pWiper->GetLocalMatrix();
    m.SetRotation(Math::Quaternion::FromAngleAxis(fAngle, Math::Vector3(0.f, 0.f, 1.f)));
    pWiper->SetLocalMatrix(m);
}

} // namespace

// ---- Material groups ------------------------------------------------------------------------

bool QorMaterialGroup::Add(Material& material)
{
    // Materials are compared by address, not by name. The group holds a strong reference, and the
    // false result for one already held lets callers do their one-time work only on first entry.
    for (const StrongPtr<Material>& p : m_materials)
        if (p.Get() == &material)
            return false;
    m_materials.push_back(StrongPtr<Material>(&material));
    return true;
}

bool QorEffectGroup::Offer(Material& material, Mesh&)
{
    // Add stands last because it changes the group: it must run only after the effect matched. An
    // empty effect name matches nothing, and a material already held does not get its dirt
    // textures applied a second time.
    if (m_effect.IsEmpty() || material.GetEffectName() != m_effect || !Add(material))
        return false;
    QorVehicleShaders::ApplyDirtTextures(material);
    return true;
}

int QorEffectGroup::Apply()
{
    // Without an owner or a car the coat is 0, which means clean, and the loop below still writes
    // it.
    const QorVehicle* pCar = m_pOwner ? m_pOwner->m_pVehicle : nullptr;
    const float fCoat = pCar ? std::clamp(pCar->m_fDirtRatio, 0.f, 1.f) : 0.f;
    // the coat changes only while the car picks up dirt: the sine of the same bits is the same
    if (!m_bCoatKept || std::memcmp(&fCoat, &m_fKeptCoat, sizeof(fCoat)) != 0) {
        // The quarter sine makes the first dirt show quickly and then levels off: a ratio of 0
        // gives 0, 0.5 gives about 0.71 and 1 gives 1.
        m_fKeptCoatValue = std::sin(fCoat * std::numbers::pi_v<float> / 2.f);
        m_fKeptCoat = fCoat;
        m_bCoatKept = true;
    }
    const float fValue = m_fKeptCoatValue;
    // interned once: every car sets its coat on every frame
    static const StringId s_colorParam("ColorParam");
    // The places run parallel to m_materials, entry u serving material u, so the list is rebuilt
    // when the counts differ. Fresh places simply cause one new search each.
    if (m_colorParamPlaces.size() != m_materials.size())
        m_colorParamPlaces.assign(m_materials.size(), KeptPlace());
    for (size_t u = 0; u < m_materials.size(); ++u)
        SetVectorComponent(*m_materials[u], s_colorParam, 2, fValue, m_colorParamPlaces[u]);
    return 0;
}

void QorWheelGroup::Reset()
{
    QorMaterialGroup::Reset();
    m_bApplied = false; // the materials of the new start have not had the compound yet
}

bool QorWheelGroup::Offer(Material& material, Mesh& mesh)
{
    // Tyre materials also match the TIRE effect group, and both groups keep them: that one writes
    // the coat and the car's axes, this one the compound. The node test narrows the choice to the
    // meshes of one wheel.
    if (!m_pWheelNode || m_effect.IsEmpty() || material.GetEffectName() != m_effect || !IsBelow(&mesh, m_pWheelNode))
        return false;
    return Add(material);
}

// Writes the compound once and then returns early on later frames until SetTyreType or Reset
// clears m_bApplied.
int QorWheelGroup::Apply()
{
    if (m_bApplied)
        return 0;
    Math::Vector4 v;
    // The compound is coded as one component set to 1: tarmac in x, gravel in y, snow in z.
    // Gravel, for example, gives (0, 1, 0, 0).
    switch (m_iTyreType) {
    case QorTyreType::TYPE_TARMAC: v = Math::Vector4(1.f, 0.f, 0.f, 0.f); break;
    case QorTyreType::TYPE_GRAVEL: v = Math::Vector4(0.f, 1.f, 0.f, 0.f); break;
    case QorTyreType::TYPE_SNOW: v = Math::Vector4(0.f, 0.f, 1.f, 0.f); break;
    default: m_bApplied = true; return 0; // a compound without a look keeps the last one
    }
    for (const StrongPtr<Material>& p : m_materials)
        p->GetDefinition().SetVector(StringId("TireType"), v);
    m_bApplied = true;
    return 0;
}

// Only records the compound; the materials change at the next Apply. Clearing m_bApplied is what
// makes that Apply write again.
void QorWheelGroup::SetTyreType(int iTyreType)
{
    m_iTyreType = iTyreType;
    m_bApplied = false;
}

void QorGlassGroup::Reset()
{
    QorMaterialGroup::Reset();
    // Offer takes a pane only while its pointer is null, so both must be cleared here or a new
    // start would keep the old materials.
    m_pGlass = nullptr;
    m_pWindscreen = nullptr;
}

// Panes are recognised by the end of the material name, in either case, and the first match of
// each kind wins. The two endings cannot both fit one name, so the order of the tests does not
// matter.
bool QorGlassGroup::Offer(Material& material, Mesh&)
{
    const std::string sName = Upper(material.GetName());
    if (!m_pGlass && EndsWith(sName, "GLASS.PMA")) {
        m_pGlass = StrongPtr<Material>(&material);
        // This colour is the base from which SetInterior works out both its inside and outside
        // values.
        material.GetDefinition().GetVector(StringId("DiffuseColor"), m_vGlassColor);
        Add(material);
        return true;
    }
    if (!m_pWindscreen && EndsWith(sName, "WINDSCREEN.PMA")) {
        m_pWindscreen = StrongPtr<Material>(&material);
        material.GetDefinition().GetVector(StringId("DiffuseColor"), m_vWindscreenColor);
        // Remembers whether the windscreen was already blended, so that SetInterior switches
        // blending only on one that was not.
        m_bWindscreenBlends = material.IsAlphaBlended();
        Add(material);
        return true;
    }
    return false;
}

// Starts from the stored colours each time, so repeated calls do not keep thinning the glass. With
// a stored alpha of 0.8, the inside values are 0.4 for the glass and 0.56 for the windscreen;
// outside gives 0.8 back.
void QorGlassGroup::SetInterior(bool bInterior)
{
    const StringId diffuse = StringId("DiffuseColor");
    if (m_pGlass) {
        Math::Vector4 v = m_vGlassColor;
        if (bInterior)
            v.w *= 0.5f;
        m_pGlass->GetDefinition().SetVector(diffuse, v);
    }
    if (m_pWindscreen) {
        Math::Vector4 v = m_vWindscreenColor;
        if (bInterior)
            v.w *= 0.7f;
        m_pWindscreen->GetDefinition().SetVector(diffuse, v);
        if (!m_bWindscreenBlends) {
            // seen through from inside it must blend; from outside it is drawn as authored
            m_pWindscreen->SetAlphaBlended(bInterior);
            // Must follow the blending switch, so that the mask is worked out from the new state.
            m_pWindscreen->RecomputeRenderPassMask();
        }
    }
}

// ---- Component ------------------------------------------------------------------------------

QorVehicleShaders::QorVehicleShaders(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    // Follow is the view in which ApplyView and LeaveView change nothing, so it fits a car no view
    // has touched yet. SetCameraView returns at once if Follow is the first view asked for.
    m_eCameraView = QorGameCameraViewId::Follow;
    m_eLastCameraView = QorGameCameraViewId::Follow;
}

QorVehicleShaders::~QorVehicleShaders() = default;

void QorVehicleShaders::RegisterMembers()
{
    Core::MemberTable<QorVehicleShaders> t; // an empty table of its own
}

int QorVehicleShaders::PostObjectInit(GameServices::CreationDesc& desc)
{
    // A non-zero result means failure here and is passed straight up; nothing of this component is
    // set up before the base has succeeded.
    if (const int iResult = Component::PostObjectInit(desc))
        return iResult;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    m_pVehicle = GameServices::GetComponent<QorVehicle>(GetOwner());
    // The car component is required: without it the initialisation ends with a non-zero result.
    if (!m_pVehicle)
        return 0x10000;
    // Only the remembered view is loaded. m_eCameraView stays at Follow until SetCameraView
    // applies a view, and without a profile the constructor's value stands.
    if (const QorProfile* pProfile = QorProfile::Get()) {
        const int eView = pProfile->GetRecord().m_iCameraView;
        // a save from elsewhere may hold anything: an unknown view is the chase view
        m_eLastCameraView = eView >= 0 && eView < QorGameCameraViewId::eGameCameraCount ? eView
                                                                                        : QorGameCameraViewId::Follow;
    }
    return 0;
}

std::vector<GraphNode*> QorVehicleShaders::CollectNodes() const
{
    // Built anew on each call, so a camera change reaches the nodes the car has at that moment.
    // Without an owner the list is empty.
    std::vector<GraphNode*> nodes;
    if (GetOwner())
        CollectActor(*GetOwner(), nodes);
    return nodes;
}

// Works in two passes: first it notes each slot that uses a shared material, then it makes one
// copy per material and puts it in all those slots. A material used in three slots thus gets one
// copy, and parts that shared it still do. Without the copies, a colour or opacity set on this car
// would show on whatever else uses the same material.
void QorVehicleShaders::MakePrivateCopies()
{
    const StringId front = StringId("OPTICSFRONT");
    const StringId rear = StringId("OPTICSREAR");
    const std::vector<GraphNode*> nodes = CollectNodes();
    for (GraphNode* pNode : nodes) {
        auto* pMesh = dynamic_cast<Mesh*>(pNode);
        if (!pMesh)
            continue;
        // Goes slot by slot rather than through MeshMaterials, because the LOD and index of each
        // use are needed to put the copy in place.
        for (size_t uLod = 0; uLod < pMesh->GetLodCount(); ++uLod)
            for (size_t i = 0; i < pMesh->GetLodMaterialCount(uLod); ++i) {
                Material* pMaterial = pMesh->GetLodMaterial(uLod, i);
                // the lamps are the lights' own
                if (!pMaterial || pMaterial->GetEffectName() == front || pMaterial->GetEffectName() == rear)
                    continue;
                auto it = std::find_if(m_bodyMaterials.begin(), m_bodyMaterials.end(),
                                       [&](const BodyMaterial& b) { return b.pShared.Get() == pMaterial; });
                if (it == m_bodyMaterials.end()) {
                    m_bodyMaterials.push_back({});
                    it = std::prev(m_bodyMaterials.end());
                    it->pShared = StrongPtr<Material>(pMaterial);
                }
                it->uses.push_back({pMesh, uLod, i});
            }
    }
    // Starts only after the collecting is complete, so that the search above compares shared
    // materials and does not meet a copy already put in.
    for (BodyMaterial& body : m_bodyMaterials) {
        body.pCopy = new Material();
        body.pCopy->CopyFrom(*body.pShared);
        for (const BodyMaterial::Use& use : body.uses)
            use.pMesh->SetLodMaterial(use.uLod, use.uIndex, body.pCopy);
    }
    // The animated steering wheel leaves its authored box: widened once, at the first start.
    for (GraphNode* pNode : nodes)
        if (auto* pWheel = dynamic_cast<Mesh*>(pNode); pWheel && pNode->GetName() == StringId("SteeringWheel"))
            pWheel->SetLocalBoundsExtents(pWheel->GetLocalBoundsExtents() * kSteeringWheelBounds);
}

// The copies must come before the groups, since the groups hold the materials they find on the
// meshes and would otherwise write to the shared ones. The check for an empty list also protects
// the steering wheel's box, which a second pass would widen from 4 to 16 times its size.
int QorVehicleShaders::Start(Game::GameContext&)
{
    // 1. Private copies, once for the component's life.
    if (m_bodyMaterials.empty())
        MakePrivateCopies();

    // 2. The groups, in offering order.
    static const char* const s_apEffects[kEffectGroupCount] = {"TIRE", "VEHICULEPAINTMASK", "VEHICLEGENERIC",
                                                               "OPTICSFRONT", "OPTICSREAR"};
    // The position in this list is the wheel index that SetWheelTyreType takes: 0 is front left
    // and 3 is rear right.
    static const char* const s_apWheels[4] = {"front_left_wheel", "front_right_wheel", "rear_left_wheel",
                                              "rear_right_wheel"};
    // The list holds plain pointers to groups that are members of this component, so clearing it
    // frees nothing.
    m_groups.clear();
    for (int i = 0; i < kEffectGroupCount; ++i) {
        m_effectGroups[i].Reset();
        m_effectGroups[i].m_effect = StringId(s_apEffects[i]);
        m_effectGroups[i].m_pOwner = this;
        m_groups.push_back(&m_effectGroups[i]);
    }
    for (int i = 0; i < 4; ++i) {
        QorWheelGroup& wheel = m_wheelGroups[i];
        wheel.Reset();
        wheel.m_effect = StringId("TIRE");
        wheel.m_pOwner = this;
        const GameServices::Actor* pWheelActor = GetOwner() ? GetOwner()->FindChild(StringId(s_apWheels[i])) : nullptr;
        // A car without this wheel actor leaves the node null, and the group then refuses every
        // material.
        wheel.m_pWheelNode = pWheelActor ? pWheelActor->GetNode() : nullptr;
        m_groups.push_back(&wheel);
    }
    m_glassGroup.Reset();
    m_glassGroup.m_pOwner = this;
    m_groups.push_back(&m_glassGroup);

    // 3. Every mesh's materials to every group; the meshes' render settings.
    const std::vector<GraphNode*> nodes = CollectNodes();
    m_pBodyMesh = nullptr;
    m_pInternMesh = nullptr;
    for (GraphNode* pNode : nodes) {
        auto* pMesh = dynamic_cast<Mesh*>(pNode);
        if (!pMesh)
            continue;
        // The result of Offer is not used, so a material goes to every group even after one has
        // taken it; tyre materials need this to join two kinds of group.
        for (Material* pMaterial : MeshMaterials(*pMesh))
            for (QorMaterialGroup* pGroup : m_groups)
                pGroup->Offer(*pMaterial, *pMesh);
        if (pMesh->GetLodCount() > 1) {
            pMesh->SwitchRenderFlag(kFlag128, true);
            pMesh->SwitchRenderFlag(kFlag64, true);
            // Shadows use the last LOD: with three LODs that is index 2.
            pMesh->SetShadowLod(static_cast<int>(pMesh->GetLodCount()) - 1);
            pMesh->SetLodDistanceScale(kLodDistanceScale);
            // Body and Intern are looked for only among meshes with more than one LOD. If either
            // is not found, the cockpit views skip their flag swap.
            if (pMesh->GetName() == StringId("Body")) {
                m_pBodyMesh = pMesh;
            } else if (pMesh->GetName() == StringId("Intern")) {
                m_pInternMesh = pMesh;
                // The cabin starts with the two flags off and the body with them on, which is the
                // outside state; the cockpit views swap them and LeaveView swaps them back.
                pMesh->SwitchRenderFlag(kFlag128, false);
                pMesh->SwitchRenderFlag(kFlag64, false);
            }
        } else {
            pMesh->SwitchRenderFlag(kFlag128, false);
            pMesh->SwitchRenderFlag(kFlag64, false);
        }
        pMesh->SwitchRenderFlag(kFlag2048, true);
    }

    // 4. The cabin: shaded, the interior driver's head, the light pod.
    if (m_pInternMesh) {
        // Takes the whole tree under the cabin mesh, so parts hung below it are shaded too.
        std::vector<GraphNode*> cabin;
        CollectTree(m_pInternMesh, cabin);
        for (GraphNode* pNode : cabin)
            if (auto* pMesh = dynamic_cast<Mesh*>(pNode))
                for (Material* pMaterial : MeshMaterials(*pMesh))
                    pMaterial->GetDefinition().SetFloat(StringId("Occlusion"), kInternOcclusion);
    }
    // A counter rises only when the name matches, because the name test comes first in each
    // condition. With a single head or helmet on the car the pointer stays null, and the view
    // changes skip it.
    int iHeads = 0, iHelmets = 0;
    m_pDriverHead = nullptr;
    m_pDriverHelmet = nullptr;
    m_pLightpod = nullptr;
    for (GraphNode* pNode : nodes) {
        // the first head and helmet are the exterior driver's, the second the one seen in the cabin
        if (pNode->GetName() == StringId("PilotHead") && ++iHeads == 2)
            m_pDriverHead = pNode;
        else if (pNode->GetName() == StringId("Helmet") && ++iHelmets == 2)
            m_pDriverHelmet = pNode;
        else if (pNode->GetName() == StringId("Lightpod") && !m_pLightpod)
            m_pLightpod = pNode;
    }
    // The wanted visibility is kept in m_bLightpodVisible, so it is applied again to the node
    // found at this start.
    if (m_pLightpod)
        m_pLightpod->SetVisible(m_bLightpodVisible);

    // 5-6. The wipers and how far they sweep.
    GraphNode* pRoot = GetOwner() ? GetOwner()->GetNode() : nullptr;
    // A wiper that is not found stays null, which SetWiperAngle ignores.
    m_pWiperLeft = QorFindNode(pRoot, StringId("Wiper_Left"));
    m_pWiperRight = QorFindNode(pRoot, StringId("Wiper_Right"));
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance; pRaces && m_pVehicle &&
                                                                               m_pVehicle->m_iCarType >= 0) {
        // The four limits are left rest, left end, right rest and right end. Without a race
        // manager or a valid car type the limits held before stay in use.
        const std::array<float, 4> afLimits = pRaces->GetCarWipersLimit(m_pVehicle->m_iCarType);
        m_vWiperLimits = Math::Vector4(afLimits[0], afLimits[1], afLimits[2], afLimits[3]);
    }
    return 0;
}

// Runs once per frame. A non-zero result from a group ends the frame's work there, before the rain
// and wipers.
int QorVehicleShaders::Manage(Game::GameContext& context)
{
    if (m_groups.empty())
        return 0; // stopped
    // 1. The tyres' shading follows the car's axes.
    if (GetOwner()) {
        // The matrix's x axis serves as right and its z axis as up. Both are directions, so w is
        // 0.
        const Math::Matrix34 world = GetOwner()->GetWorldTransform();
        const Math::Vector4 right(world.xAxis.x, world.xAxis.y, world.xAxis.z, 0.f);
        const Math::Vector4 up(world.zAxis.x, world.zAxis.y, world.zAxis.z, 0.f);
        static const StringId s_carRight("CarRight"); // interned once: set on every frame
        static const StringId s_carUp("CarUp");
        for (const StrongPtr<Material>& p : m_effectGroups[EFFECT_TIRE].m_materials) {
            p->GetDefinition().SetVector(s_carRight, right);
            p->GetDefinition().SetVector(s_carUp, up);
        }
    }
    // 2. The groups.
    for (QorMaterialGroup* pGroup : m_groups)
        if (const int iResult = pGroup->Apply())
            return iResult;
    // 3. Rain and wipers.
    UpdateRainAndWipers(context.GetTime());
    return 0;
}

int QorVehicleShaders::Stop(Game::GameContext&)
{
    // Only the list is emptied: the groups keep their materials until Start resets them, and the
    // camera view is not undone here.
    m_groups.clear();
    return 0;
}

// ---- Dirt -----------------------------------------------------------------------------------

const char* QorVehicleShaders::DirtKind(uint32_t uSurfaceFlag, int eWeather)
{
    // The whole value is compared, not single bits, so a combination of flags gives null, as does
    // any surface not listed, and the textures stay as they are.
    switch (uSurfaceFlag) {
    case 0x80000u: // mud
        return "MUD";
    case 0x800000u: // gravel: muddy only in a downpour
        return eWeather == QorWeather::StrongPrecipitations ? "MUD" : "DIRT";
    case 0x2000000u: // deep snow
        return "SNOW";
    default:
        return nullptr;
    }
}

// Replaces the placeholder in the texture paths with the kind of dirt for the level's surface. It
// needs the surface level to exist when the material is offered; without a race manager the
// weather counts as clear, so gravel gives DIRT.
void QorVehicleShaders::ApplyDirtTextures(Material& material)
{
    const QorSurfaceLevel* pSurface = QorSurfaceLevel::s_pInstance;
    if (!pSurface)
        return;
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const char* pKind = DirtKind(pSurface->GetSurfaceMaterialFlag(), pRaces ? pRaces->m_Weather : QorWeather::Clear);
    if (!pKind)
        return;
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    for (const char* pSlot : kDirtSlots) {
        const StringId slot(pSlot);
        const Graphics::MaterialTextureSlot* pTexture = material.FindTextureSlot(slot);
        if (!pTexture)
            continue;
        std::string sPath = pTexture->sPath;
        // A path without the placeholder does not depend on the surface and is left alone. In the
        // others, the first occurrence is replaced.
        const size_t uAt = sPath.find(kDirtPlaceholder);
        if (uAt == std::string::npos)
            continue;
        sPath.replace(uAt, std::char_traits<char>::length(kDirtPlaceholder), pKind);
        // Checked before loading, so that a missing variant leaves the slot's present texture in
        // place and the other slots are still tried.
        if (!pFiles || !pFiles->Exists(Core::VirtualPath(sPath))) {
            QMU_LOG(Core::LOG_WARNING, 0, "QorVehicleShaders: no dirt texture %s; the placeholder stays", sPath.c_str());
            continue;
        }
        Graphics::TexturePtr pLoaded;
        if (Graphics::GetTextureManager()->Load(sPath.c_str(), pLoaded) != 0 || !pLoaded)
            continue; // the manager logged it; the placeholder stays
        material.SetTexture(slot, sPath, pLoaded);
    }
}

// ---- Rain and wipers ------------------------------------------------------------------------

float QorVehicleShaders::NextWiperPhase(float fCycles, float fClock, float fRain, float fLastPhase)
{
    // Keeps only the fraction of the cycles done, so the phase runs from 0 up to 1 and starts
    // over: 1 cycle per unit at clock 2.75 gives 0.75.
    float fPhase = fCycles * fClock;
    fPhase -= std::floor(fPhase);
    // When the rain has stopped, a sweep under way may finish: from 0.90 to 0.95 it goes on, but
    // from 0.95 to 0.02 it has wrapped and becomes 0. A last phase of 0 means the blades are at
    // rest, and they stay there.
    if (fRain == 0.f && !(fPhase > fLastPhase && fLastPhase != 0.f))
        fPhase = 0.f;
    return fPhase;
}

void QorVehicleShaders::UpdateRainAndWipers(float fFrameTime)
{
    const Graphics::WeatherRenderer* pWeather = Graphics::WeatherRenderer::GetInstance();
    // Ghost cars get neither rain nor wipers. Searching backwards from position 0 can match only
    // at the start of the name, so this is a prefix test.
    if (!pWeather || !m_pVehicle || m_pVehicle->m_bGhost || m_pVehicle->m_sCarName.rfind("GHOST", 0) == 0)
        return;
    const float fRain = pWeather->GetRainAmount();
    // The w component of the rain parameter doubles as the memory of the previous frame's phase.
    const float fLastPhase = m_vRainParam.w;
    // The clock stands still while it is dry and the blades rest, so the next rain picks up the
    // count where it stopped.
    if (fRain != 0.f || fLastPhase != 0.f)
        m_fWiperClock += fFrameTime * kWiperSpeed;
    const float fPhase = NextWiperPhase(m_fWiperCycles, m_fWiperClock, fRain, fLastPhase);
    // the frame the sweep ends puts the blades at rest too
    if (fRain != 0.f || fPhase != 0.f || fLastPhase != 0.f) {
        // The first half of the phase goes from rest to end and the second half comes back, with t
        // running from 0 to 1 in each. Phase 0.25 is halfway out, 0.5 is at the end and 0.75 is
        // halfway back.
        const bool bOut = fPhase < 0.5f;
        const float t = bOut ? 2.f * fPhase : 2.f * fPhase - 1.f;
        auto angle = [&](float fRest, float fEnd) { return bOut ? fRest + (fEnd - fRest) * t : fEnd + (fRest - fEnd) * t; };
        SetWiperAngle(m_pWiperLeft, angle(m_vWiperLimits.x, m_vWiperLimits.y));
        SetWiperAngle(m_pWiperRight, angle(m_vWiperLimits.z, m_vWiperLimits.w));
    }
    // the phase is kept every frame: the next frame's sweep test reads it
    m_vRainParam.w = fPhase;
    // The y component still holds the rain last sent. The first dry frame therefore passes and
    // sends 0 to the materials once; later dry frames stop here.
    if (fRain == 0.f && m_vRainParam.y == 0.f)
        return;
    // drops run down the windscreen seen from inside, and off it seen from outside
    const float fSignedRain = m_eCameraView == QorGameCameraViewId::Cockpit ? fRain : -fRain;
    // The clock goes in x, the signed rain in y, the wiper speed in z and the phase in w. Both y
    // and w are read back by this method on the next frame.
    m_vRainParam = Math::Vector4(m_fWiperClock, fSignedRain, kWiperSpeed, fPhase);
    const StringId rain = StringId("RainParam");
    for (const QorMaterialGroup* pGroup : {static_cast<const QorMaterialGroup*>(&m_glassGroup),
                                           static_cast<const QorMaterialGroup*>(&m_effectGroups[EFFECT_GENERIC]),
                                           static_cast<const QorMaterialGroup*>(&m_effectGroups[EFFECT_PAINT])})
        for (const StrongPtr<Material>& p : pGroup->m_materials)
            p->GetDefinition().SetVector(rain, m_vRainParam);
}

// ---- Colour, opacity ------------------------------------------------------------------------

void QorVehicleShaders::SetColor(const Math::Vector3& color)
{
    // Works on the private copies, so before the first Start there is nothing to colour. The w
    // component is carried over because SetOpacity keeps the opacity there.
    for (BodyMaterial& body : m_bodyMaterials) {
        Graphics::MaterialDefinition& definition = body.pCopy->GetDefinition();
        Math::Vector4 v;
        if (definition.GetVector(StringId("Color"), v))
            definition.SetVector(StringId("Color"), Math::Vector4(color.x, color.y, color.z, v.w));
        // The falloff colour is the paint less 0.5 per channel, not below 0: a channel of 0.8
        // gives 0.3, and one of 0.3 gives 0.
        if (definition.GetVector(StringId("ColorFalloff"), v))
            definition.SetVector(StringId("ColorFalloff"),
                                 Math::Vector4(std::max(color.x - 0.5f, 0.f), std::max(color.y - 0.5f, 0.f),
                                               std::max(color.z - 0.5f, 0.f), v.w));
    }
}

void QorVehicleShaders::SetOpacity(float fOpacity)
{
    // interned once: the car sets its opacity on every frame
    static const StringId s_color("Color");
    static const StringId s_colorFalloff("ColorFalloff");
    // Each body material has a separate kept place for each of the two parameters, since one place
    // can remember only one name.
    for (BodyMaterial& body : m_bodyMaterials) {
        SetVectorComponent(*body.pCopy, s_color, 3, fOpacity, body.colorPlace);
        SetVectorComponent(*body.pCopy, s_colorFalloff, 3, fOpacity, body.colorFalloffPlace);
    }
}

void QorVehicleShaders::SetWheelTyreType(int iWheel, int iTyreType)
{
    // An index outside the wheels is ignored. The new compound shows once Manage has applied the
    // groups.
    if (iWheel >= 0 && iWheel < static_cast<int>(m_wheelGroups.size()))
        m_wheelGroups[static_cast<size_t>(iWheel)].SetTyreType(iTyreType);
}

// ---- Camera views ---------------------------------------------------------------------------

void QorVehicleShaders::SetCameraView(int eView)
{
    // More than a shortcut: applying a cockpit view twice would save the cockpit settings as the
    // ones to restore, and the outside settings would be lost.
    if (eView == m_eCameraView)
        return;
    // The old view is undone while m_eCameraView still names it.
    LeaveCameraView();
    // The interior state is cleared before ApplyView, because the bonnet view turns it on again
    // there.
    if (Graphics::RenderLoop* pLoop = Graphics::Renderer::GetInstance()->GetCurrentRenderLoop())
        pLoop->SetInterior(false);
    ApplyView(eView);
    // A view outside the known range is still applied and becomes the current one, but it is not
    // stored as the last view or in the profile.
    if (eView >= 0 && eView < QorGameCameraViewId::eGameCameraCount) {
        m_eLastCameraView = eView;
        if (QorProfile* pProfile = QorProfile::Get())
            pProfile->GetRecord().m_iCameraView = eView;
    }
    m_eCameraView = eView;
}

// Restores the look without changing m_eCameraView; SetCameraView writes the new value itself at
// its end.
void QorVehicleShaders::LeaveCameraView() { LeaveView(m_eCameraView); }

// Whatever a case changes here must have its counterpart in the same case of LeaveView, or the
// change stays on the car, the scene or the render loop after the view has gone.
void QorVehicleShaders::ApplyView(int eView)
{
    Graphics::RenderLoop* pLoop = Graphics::Renderer::GetInstance()->GetCurrentRenderLoop();
    auto* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(GetOwner());
    // Sets flags 16 and 512 to opposite states on the car's meshes, then passes the same mode to
    // the breakable parts if the car has them.
    auto meshesInside = [&](bool bInside) {
        for (GraphNode* pNode : CollectNodes())
            if (auto* pMesh = dynamic_cast<Mesh*>(pNode)) {
                pMesh->SwitchRenderFlag(kFlag16, !bInside);
                pMesh->SwitchRenderFlag(kFlag512, bInside);
            }
        if (pBreakables)
            pBreakables->SwitchPartsRenderMode(bInside);
    };
    switch (eView) {
    case QorGameCameraViewId::Bumper:
        // This view hides the whole car and its part models, so no mesh needs its inside flags.
        if (m_pVehicle)
            m_pVehicle->SetVisible(false);
        if (pBreakables)
            pBreakables->HideAllPartModels();
        break;
    case QorGameCameraViewId::Bonnet:
        if (pLoop)
            pLoop->SetInterior(true);
        meshesInside(true);
        break;
    case QorGameCameraViewId::Cockpit:
    case QorGameCameraViewId::GoProCockpit2: {
        Graphics::Scene& scene = Graphics::Scene::GetInstance();
        // Must be read before the new setting is written, since LeaveView restores exactly this
        // value. Only x is replaced; the other components carry over.
        m_vSavedSceneSetting = scene.GetRenderSetting();
        Math::Vector4 setting = m_vSavedSceneSetting;
        setting.x = m_fCockpitSceneSetting;
        scene.SetRenderSetting(setting);
        // A render loop without SSAO skips both the saving and the change, and LeaveView makes the
        // same test before restoring.
        if (Graphics::PostProcess* pSsao = pLoop ? pLoop->GetSSAO() : nullptr) {
            m_vSavedSsao = pSsao->GetParameters();
            pSsao->SetParameters(kCockpitSsao);
        }
        if (m_pBodyMesh && m_pInternMesh) {
            // Swaps the pair of flags between body and cabin, and only when both meshes exist, so
            // that one is not switched without the other.
            m_pBodyMesh->SwitchRenderFlag(kFlag128 | kFlag64, false);
            m_pInternMesh->SwitchRenderFlag(kFlag128 | kFlag64, true);
        }
        m_glassGroup.SetInterior(true);
        // The other cockpit view leaves the driver's head and helmet visible.
        if (eView == QorGameCameraViewId::Cockpit) {
            // the camera sits in the driver's head
            if (m_pDriverHead)
                m_pDriverHead->SetVisible(false);
            if (m_pDriverHelmet)
                m_pDriverHelmet->SetVisible(false);
        }
        meshesInside(true);
        break;
    }
    default:
        break;
    }
}

// Must be given the view that was really applied, because the cockpit cases restore saved values
// that only a matching ApplyView has filled.
void QorVehicleShaders::LeaveView(int eView)
{
    Graphics::RenderLoop* pLoop = Graphics::Renderer::GetInstance()->GetCurrentRenderLoop();
    auto* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(GetOwner());
    auto meshesOutside = [&]() {
        for (GraphNode* pNode : CollectNodes())
            if (auto* pMesh = dynamic_cast<Mesh*>(pNode)) {
                pMesh->SwitchRenderFlag(kFlag16, true);
                pMesh->SwitchRenderFlag(kFlag512, false);
            }
        if (pBreakables)
            pBreakables->SwitchPartsRenderMode(false);
    };
    switch (eView) {
    case QorGameCameraViewId::Bumper:
        // showing the car also puts its exhaust flames out
        if (m_pVehicle)
            m_pVehicle->SetVisible(true);
        if (pBreakables)
            pBreakables->ShowCurrentPartModels();
        break;
    case QorGameCameraViewId::Bonnet:
        if (pLoop)
            pLoop->SetInterior(false);
        meshesOutside();
        break;
    case QorGameCameraViewId::Cockpit:
    case QorGameCameraViewId::GoProCockpit2:
        // Puts back the complete setting saved on entry, so a change made to it by other code
        // during the cockpit view is overwritten.
        Graphics::Scene::GetInstance().SetRenderSetting(m_vSavedSceneSetting);
        if (Graphics::PostProcess* pSsao = pLoop ? pLoop->GetSSAO() : nullptr)
            pSsao->SetParameters(m_vSavedSsao);
        // The reverse of the swap in ApplyView, which returns both meshes to the state Start gave
        // them.
        if (m_pBodyMesh && m_pInternMesh) {
            m_pBodyMesh->SwitchRenderFlag(kFlag128 | kFlag64, true);
            m_pInternMesh->SwitchRenderFlag(kFlag128 | kFlag64, false);
        }
        m_glassGroup.SetInterior(false);
        // Head and helmet are shown again only for the view that hid them.
        if (eView == QorGameCameraViewId::Cockpit) {
            if (m_pDriverHead)
                m_pDriverHead->SetVisible(true);
            if (m_pDriverHelmet)
                m_pDriverHelmet->SetVisible(true);
        }
        meshesOutside();
        break;
    default:
        break;
    }
}
