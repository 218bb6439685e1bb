/*
 * Gives each listed value type one TYPE_INFO object, reached through
 * TypeInfoTraits<T>::GetTypeInfo(). A first macro specializes the traits for single types; a
 * second does so for whole templates and calls the traits of the argument, so records chain from
 * container to element. The records are function-local statics, so they need no start-up order
 * between source files, and later calls return the same pointer.
 */
#pragma once
// Type records of the value types that properties hold. Plain and engine value types get
// a record of their own name; template value types get a record of the template's name
// whose second slot is the record of the type argument. Each is built on first use.
#include "platform/object/TypeInfo.h"
#include "platform/object/ValueTypes.h"

namespace Brenmor::Core {

// The specialization must be seen before code that would instantiate TypeInfoTraits<Type>. The
// function is defined in the class and so is implicitly inline, which lets many source files
// include this header and still share one static per type within a program.
#define QMU_VALUE_TYPE_INFO(Type, NameText)                                                  \
    template <>                                                                              \
    struct TypeInfoTraits<Type> {                                                            \
        static const TYPE_INFO* GetTypeInfo()                                                \
        {                                                                                    \
            static const TYPE_INFO s_typeInfo(NameText, nullptr, nullptr, 0);                \
            return &s_typeInfo;                                                              \
        }                                                                                    \
    };

// The name text is written by hand and need not match the C++ spelling: Math::Color is recorded as
// "Brenmor::Graphics::Color".
QMU_VALUE_TYPE_INFO(float, "float")
QMU_VALUE_TYPE_INFO(int, "int")
QMU_VALUE_TYPE_INFO(bool, "bool")
QMU_VALUE_TYPE_INFO(unsigned long, "unsigned long")
QMU_VALUE_TYPE_INFO(std::string, "std::string")
QMU_VALUE_TYPE_INFO(Math::Vector2, "Brenmor::Math::Vector2")
QMU_VALUE_TYPE_INFO(Math::Vector3, "Brenmor::Math::Vector3")
QMU_VALUE_TYPE_INFO(Math::Color, "Brenmor::Graphics::Color")
QMU_VALUE_TYPE_INFO(GenericStringEnum, "Brenmor::Core::GenericStringEnum")
QMU_VALUE_TYPE_INFO(DynamicStringEnum, "Brenmor::Core::DynamicStringEnum")
QMU_VALUE_TYPE_INFO(RelativeRangedFloat, "Brenmor::Core::RelativeRangedFloat")
QMU_VALUE_TYPE_INFO(GameServices::EntityProperty, "Brenmor::GameServices::EntityProperty")
QMU_VALUE_TYPE_INFO(GameServices::EntityPropertyVector, "Brenmor::GameServices::EntityPropertyVector")
QMU_VALUE_TYPE_INFO(GameServices::Model, "Brenmor::GameServices::Model")
QMU_VALUE_TYPE_INFO(Graphics::BaseTexture, "Brenmor::Graphics::BaseTexture")
QMU_VALUE_TYPE_INFO(CallbackMemberType, "Brenmor::Core::CallbackMemberType")
QMU_VALUE_TYPE_INFO(CategoryMemberType, "Brenmor::Core::CategoryMemberType")

// Template value types: the template's name, no parent, the argument's record.
#define QMU_TEMPLATE_VALUE_TYPE_INFO(Template, NameText)                                     \
    template <typename A>                                                                    \
    struct TypeInfoTraits<Template<A>> {                                                     \
        static const TYPE_INFO* GetTypeInfo()                                                \
        {                                                                                    \
            static const TYPE_INFO s_typeInfo(NameText, nullptr, TypeInfoTraits<A>::GetTypeInfo(), 0); \
            return &s_typeInfo;                                                              \
        }                                                                                    \
    };

template <typename A>
using StdVector = std::vector<A>;
// The alias hides the allocator parameter, so the macro can write Template<A>. For
// std::vector<float> the record is named "Brenmor::vector" and points to the "float" record.
// std::vector<int> has the same name but its own record, so the name alone does not tell them
// apart.
QMU_TEMPLATE_VALUE_TYPE_INFO(StdVector, "Brenmor::vector")
QMU_TEMPLATE_VALUE_TYPE_INFO(ResourcePtrHolder, "Brenmor::Core::ResourcePtrHolder")
QMU_TEMPLATE_VALUE_TYPE_INFO(StrongPtr, "Brenmor::Core::StrongPtr")
QMU_TEMPLATE_VALUE_TYPE_INFO(ComponentResourceWrapper, "Brenmor::Core::ComponentResourceWrapper")

template <typename H>
const TYPE_INFO* ComponentResourceWrapper<H>::GetTypeInfo() const
{
    // Defined after the specialization above because the body needs it. The result depends only on
    // H, not on the object's contents.
    return TypeInfoTraits<ComponentResourceWrapper<H>>::GetTypeInfo();
}

} // namespace Brenmor::Core
