#pragma once
// Small component types for the object-model tests: one row of every value kind and
// descriptor form, a derived type with clamped rows, categories, trailing-blank names and
// a callback, and a leaf type without a table of its own.
#include <string>
#include <vector>

#include "platform/object/ComponentBases.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"

namespace ObjectModelTest {

using namespace Brenmor;
using namespace Brenmor::GameServices;

extern const Core::StringEnumerator kControlKinds[4]; // "Human", "AI", "Network", "The end"
extern Core::DynamicStringEnumeration g_carNames;      // "Car A", "Car B"

class AllKinds : public Component {
    QMU_DECLARE_COMPONENT(AllKinds, Component)

public:
    AllKinds(Actor& owner, CreationDesc& desc);

    float GetAccFloat() const { return m_fAccFloat; }
    void SetAccFloat(const float& f) { m_fAccFloat = f; ++m_iSetterCalls; }
    Core::RelativeRangedFloat GetRanged() const { return m_ranged; }
    void SetRanged(const Core::RelativeRangedFloat& r) { m_ranged = r; }
    Core::DynamicStringEnum GetAccDynamic() const { return m_accDynamic; }
    void SetAccDynamic(const Core::DynamicStringEnum& e) { m_accDynamic = e; }
    void OnPropertyModified(const StringId& name) override { m_modified.push_back(std::string(name.View())); }

    float m_fFloat = 1.5f;
    int m_iInt = 0;
    unsigned long m_uLong = 0;
    bool m_bBool = false;
    std::string m_sString;
    Math::Vector2 m_v2;
    Math::Vector3 m_v3;
    Math::Color m_color;
    Core::GenericStringEnum m_enum;
    Core::DynamicStringEnum m_dynamic;
    EntityProperty m_entity;
    EntityPropertyVector m_entities;
    std::vector<float> m_floats;
    std::vector<std::string> m_strings;
    std::vector<Model> m_models;
    Core::ResourceIdWrapper m_resourceId;
    Core::TextureResource m_texture;
    float m_fMin = 0.f;
    float m_fAccFloat = 0.f;
    Core::RelativeRangedFloat m_ranged;
    Core::DynamicStringEnum m_accDynamic;

    int m_iSetterCalls = 0;
    std::vector<std::string> m_modified;
};

class Tyres : public AllKinds {
    QMU_DECLARE_COMPONENT(Tyres, AllKinds)

public:
    Tyres(Actor& owner, CreationDesc& desc) : AllKinds(owner, desc) {}
    void AfterStore(const StringId& name) { m_afterStores.push_back(std::string(name.View())); }
    void Reset() { ++m_iResets; }

    float m_fTarmac[3] = {1.f, 1.f, 1.f};
    float m_fSteer = 0.f;
    Math::Vector2 m_gripPoint;
    int m_iResets = 0;
    std::vector<std::string> m_afterStores;
};

// No rows of its own: uses the table of Tyres.
class TyresLeaf : public Tyres {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(TyresLeaf)

public:
    TyresLeaf(Actor& owner, CreationDesc& desc) : Tyres(owner, desc) {}
};

// Needs an AllKinds sibling (or a derived one) on its actor.
class NeedsSibling : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(NeedsSibling)

public:
    NeedsSibling(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}
    int PostObjectInit(CreationDesc& desc) override;
    AllKinds* m_pSibling = nullptr;
};

} // namespace ObjectModelTest
