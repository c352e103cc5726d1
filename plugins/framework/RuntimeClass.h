// Run-time class information for the framework's object model: every object
// that a plug-in hands to the host can say which class it is and whether it
// derives from another, independently of C++ RTTI names.
#pragma once

#include <ostream>

struct ERuntimeClass {
    const char* m_className;
    const ERuntimeClass* m_baseClass;

    bool IsDerivedFrom(const ERuntimeClass* base) const;
};

// Declares the static class record `class<Name>` and the run-time class query.
#define E_DECLARE_RUNTIME_CLASS(name)       \
  public:                                   \
    static const ERuntimeClass class##name; \
    const ERuntimeClass* GetRuntimeClass() const override;

#define E_IMPLEMENT_RUNTIME_CLASS(name, base)                            \
    const ERuntimeClass name::class##name { #name, &base::class##base }; \
    const ERuntimeClass* name::GetRuntimeClass() const {                 \
        return &class##name;                                             \
    }

// Root of the object model: run-time class query, virtual destructor and the
// three object services, which do nothing unless a class has use for them.
class EObject {
  public:
    static const ERuntimeClass classEObject;

    virtual ~EObject() = default;
    virtual const ERuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(std::ostream&) const {}
    virtual void AssertValid() const {}
    virtual void Dump(std::ostream&) const {}

    bool IsKindOf(const ERuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};
