/*
 * Turns Lua description tables into breakable parts, their states and debris effects, and provides
 * the node search and world matrices that binding them relies on. BreakableData::Build reads the
 * part's own keys first and then has BreakableState::Load read the entries of States, because a
 * state copies the part's anchor names. Loading stores node names only; the nodes are looked up
 * later, when the part is bound to a model. Optional keys leave the defaults standing, while a
 * missing required key refuses the whole part, with the reason logged.
 */
#include "runtime/racing/vehicle/Va2BreakableDescription.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/math/Random.h"
#include "platform/render/SceneGraph.h"

using namespace Brenmor;
using Brenmor::Core::LuaObject;

namespace {

// A plain number test would let infinity and NaN through into lives, masses and angles.
bool IsFiniteNumber(const LuaObject& o) { return o.IsNumber() && std::isfinite(o.GetNumber()); }

// The first two values of a table, in iteration order, as numbers.
bool ReadPair(const LuaObject& o, float afOut[2])
{
    if (!o.IsTable())
        return false;
    // Read into a local pair first, so on failure the caller's values stay as they were;
    // BreakLimit relies on this to keep its defaults. Values after the second are ignored.
    float afRead[2];
    int iRead = 0;
    for (Core::LuaTableIterator it(o); it && iRead < 2; it.Next()) {
        const LuaObject value = it.GetValue();
        if (!IsFiniteNumber(value))
            return false;
        afRead[iRead++] = value.GetFloat();
    }
    if (iRead < 2)
        return false;
    afOut[0] = afRead[0];
    afOut[1] = afRead[1];
    return true;
}

// Entries of a list, refused past the bound so that a sparse or huge table is never walked.
bool ListCount(const LuaObject& list, int iMax, int& iCount)
{
    const Core::LuaTableIterator it(list);
    // An empty list passes with a count of 0. On refusal iCount is left untouched.
    if (it.GetCount() > static_cast<size_t>(iMax))
        return false;
    iCount = static_cast<int>(it.GetCount());
    return true;
}

// Only logs; the caller still has to return false itself.
void RefusePart(const StringId& name, const char* pWhy)
{
    QMU_LOG_FN(Core::LOG_ERROR, 0, "BreakableData::Build", "BreakableData::Build : part %s refused: %s", name.c_str(),
               pWhy);
}

} // namespace

Math::Matrix34 BreakableNodeWorldMatrix(const Graphics::GraphNode* pNode)
{
    Math::Matrix34 m;
    // Walks up from the node and multiplies each parent on the left, so for a node L under P under
    // Q the result is Q * P * L. A null node gives the starting matrix unchanged.
    for (const Graphics::GraphNode* p = pNode; p; p = p->GetParentNode())
        m = p->GetLocalMatrix() * m;
    return m;
}

Graphics::GraphNode* BreakableFindNode(Graphics::GraphNode* pRoot, const std::string& sName)
{
    if (!pRoot || sName.empty())
        return nullptr;
    const StringId name(sName);
    // A node is tested before its children, and its whole subtree before its next sibling. If the
    // root's first child A holds an X and the second child is also named X, the one under A is
    // returned.
    for (Graphics::GraphNode* p = pRoot->GetChildNode(); p; p = p->GetSiblingNode()) {
        if (p->GetName() == name)
            return p;
        if (Graphics::GraphNode* pFound = BreakableFindNode(p, sName))
            return pFound;
    }
    return nullptr;
}

// Writes straight into the state as it reads, so after a false return the state is half filled and
// must be thrown away, as BreakableData::Build does.
bool BreakableState::Load(BreakableData* pPart, const LuaObject& table)
{
    const LuaObject type = table.GetByName("Type");
    if (!type.IsInteger() || type.GetInteger() < BreakableType::Clean || type.GetInteger() > BreakableType::eTypeCount)
        return false;
    eType = static_cast<BreakableType::Value>(type.GetInteger());
    const LuaObject element = table.GetByName("ElementName");
    if (!element.IsString())
        return false;
    sElementName = element.GetString();
    const LuaObject maxLife = table.GetByName("MaxLife");
    // MaxLife is optional and stays at 100 when missing or not finite. The state and its joints
    // start at the full value; CreateJoints later sets the share of each joint.
    if (IsFiniteNumber(maxLife))
        fMaxLife = maxLife.GetFloat();
    fLife = fMaxLife;
    for (float& f : afJointLives)
        f = fMaxLife;
    // The part's VehicleAnchors must have been read before this, or the state ends up with no
    // anchors.
    if (pPart)
        anchorNames = pPart->anchorNames;
    // Other types need none of the keys below, so those may be absent.
    if (eType != BreakableType::Physic)
        return true;

    // A missing JointType leaves the default of 6, and the state must then give Swing1, Swing2 and
    // Twist.
    const LuaObject jointType = table.GetByName("JointType");
    if (jointType.IsInteger())
        iJointType = jointType.GetInteger();
    // The result is ignored on purpose: without a valid pair the limits stay at 100 and 100.
    ReadPair(table.GetByName("BreakLimit"), afBreakLimit);
    const LuaObject mass = table.GetByName("Mass");
    if (!IsFiniteNumber(mass))
        return false;
    fMass = mass.GetFloat();
    if (iJointType == 1 || iJointType == 2) {
        if (!ReadPair(table.GetByName("LimitPair"), afLimitPair))
            return false;
    } else if (iJointType == 6) {
        // All three ranges are required, so after loading the given flags are either all set or
        // all clear.
        if (!ReadPair(table.GetByName("Swing1"), swing1.afRange) ||
            !ReadPair(table.GetByName("Swing2"), swing2.afRange) || !ReadPair(table.GetByName("Twist"), twist.afRange))
            return false;
        swing1.bGiven = swing2.bGiven = twist.bGiven = true;
    }
    const LuaObject report = table.GetByName("ReportContact");
    const LuaObject autoBreak = table.GetByName("AutoBreakJoint");
    const LuaObject breakable = table.GetByName("Breakable");
    // These three must be real booleans; a 0 or 1 refuses the state, whereas RandomizeJoint below
    // may be left out.
    if (!report.IsBoolean() || !autoBreak.IsBoolean() || !breakable.IsBoolean())
        return false;
    bReportContact = report.GetBoolean();
    bAutoBreakJoint = autoBreak.GetBoolean();
    bBreakable = breakable.GetBoolean();
    const LuaObject randomize = table.GetByName("RandomizeJoint");
    if (randomize.IsBoolean())
        bRandomizeJoint = randomize.GetBoolean();
    return true;
}

bool BreakableData::Build(const LuaObject& table, const StringId& elementName)
{
    name = elementName;
    const LuaObject enable = table.GetByName("Enable");
    if (!enable.IsBoolean()) {
        RefusePart(name, "Enable is not a boolean");
        return false;
    }
    bEnabled = enable.GetBoolean();
    const LuaObject useOrientation = table.GetByName("UseAnchorOrientation");
    if (useOrientation.IsBoolean())
        bUseAnchorOrientation = useOrientation.GetBoolean();

    // A disabled part is still accepted, with its root, anchors and states unread; Init then
    // returns 0 for it without binding anything.
    if (bEnabled) {
        const LuaObject root = table.GetByName("VehicleRoot");
        if (!root.IsString()) {
            RefusePart(name, "VehicleRoot is not a string");
            return false;
        }
        sVehicleRootName = root.GetString();
        iRightAnchorIndex = -1;
        const LuaObject anchors = table.GetByName("VehicleAnchors");
        if (anchors.IsTable()) {
            int iCount = 0;
            if (!ListCount(anchors, kBreakableMaxAnchors, iCount)) {
                RefusePart(name, "more than 4 VehicleAnchors");
                return false;
            }
            // Lua lists start at 1. A list with a gap has an entry missing at some index up to the
            // count, and that refuses the part.
            for (int i = 1; i <= iCount; ++i) {
                const LuaObject anchor = anchors.GetByIndex(i);
                if (!anchor.IsString() && !anchor.IsNumber()) {
                    RefusePart(name, "a VehicleAnchors entry is not a name");
                    return false;
                }
                anchorNames.emplace_back(anchor.IsString() ? anchor.GetString() : std::to_string(anchor.GetNumber()));
            }
            // The match is case-sensitive. With "Hook_Left" and "Hook_Right" the index becomes 1;
            // with no match, or with any number of anchors but two, it stays -1.
            if (anchorNames.size() == 2)
                for (int i = 0; i < 2 && iRightAnchorIndex < 0; ++i)
                    if (anchorNames[i].find("Right") != std::string::npos)
                        iRightAnchorIndex = i;
        }
        const LuaObject location = table.GetByName("CollisionLocation");
        if (!location.IsInteger()) {
            RefusePart(name, "CollisionLocation is not an integer");
            return false;
        }
        // a side outside the eight the car knows would index past the side sums
        if (location.GetInteger() < CollisionLocation::Right || location.GetInteger() > CollisionLocation::RearRight) {
            RefusePart(name, "CollisionLocation is not a side of the car (0 to 7)");
            return false;
        }
        eLocation = static_cast<CollisionLocation::Value>(location.GetInteger());
        const LuaObject arcade = table.GetByName("Arcade");
        if (arcade.IsBoolean())
            bArcade = arcade.GetBoolean();
        const LuaObject priority = table.GetByName("RepairPriorityIndex");
        if (priority.IsInteger())
            iRepairPriorityIndex = priority.GetInteger();
        // A part without a States table is accepted and simply has no states.
        const LuaObject stateList = table.GetByName("States");
        if (stateList.IsTable()) {
            int iCount = 0;
            if (!ListCount(stateList, kBreakableMaxStates, iCount)) {
                RefusePart(name, "more than 4 States");
                return false;
            }
            states.reserve(iCount);
            for (int i = 1; i <= iCount; ++i) {
                BreakableState state;
                if (!state.Load(this, stateList.GetByIndex(i))) {
                    char acWhy[64];
                    std::snprintf(acWhy, sizeof(acWhy), "state %d has a missing or wrong key", i);
                    RefusePart(name, acWhy);
                    // States read before the bad one are dropped too, so a refused part keeps
                    // none.
                    states.clear();
                    return false;
                }
                // The state points back at this part, so the part must stay at its address; its
                // copy operations are deleted for that to hold.
                state.pOwner = this;
                states.push_back(std::move(state));
            }
        }
    }
    // Runs for disabled parts as well, and goes by the exact element name.
    bChassis = std::string(name.c_str()) == "Bumper_Front" || std::string(name.c_str()) == "Bumper_Back";
    if (bChassis)
        QMU_LOG_FN(Core::LOG_INFO, 0, "BreakableData::Build", "BreakableData::Build : %s Chassis impacted",
                   name.c_str());
    return true;
}

std::vector<std::string> BreakableData::GetElementNames() const
{
    // One name per state in the order of States, with repeated names kept.
    std::vector<std::string> names;
    for (const BreakableState& state : states)
        names.push_back(state.sElementName);
    return names;
}

int BreakableData::StateIndex(const BreakableState* pState) const
{
    // Compares addresses, not contents, so a copy of a state gives -1, as does null. Pointers to
    // states hold only while the vector is not resized.
    for (size_t i = 0; i < states.size(); ++i)
        if (&states[i] == pState)
            return static_cast<int>(i);
    return -1;
}

bool BreakableFXDesc::Build(const LuaObject& table, const StringId& elementName)
{
    name = elementName;
    const LuaObject model = table.GetByName("Model");
    const LuaObject meshes = table.GetByName("ParticleMeshes");
    const LuaObject fx = table.GetByName("FX");
    // All three keys are checked before any is stored, so a failure changes nothing but the name.
    if (!model.IsString() || !meshes.IsTable() || !fx.IsString())
        return false;
    sModel = model.GetString();
    for (Core::LuaTableIterator it(meshes); it; it.Next()) {
        const LuaObject value = it.GetValue();
        if (value.IsString())
            particleMeshes.emplace_back(value.GetString()); // other entries are no node names
    }
    sFx = fx.GetString();
    return true;
}

// Starts the slot anew even if it is still playing, with its age back at zero.
void BreakableFX::Play(const Math::Vector3& position, float fStrengthIn)
{
    fAge = 0.f;
    // Clamps to 0..50: 80 becomes 50 and -3 becomes 0. A strength that is not a number also
    // becomes 0, because fmax returns its other argument.
    fStrength = std::fmin(std::fmax(fStrengthIn, 0.f), 50.f);
    vPosition = position;
    bPlaying = true;
}
