/*
 * Answers derivation queries by walking a class record's chain of base records; EObject's record,
 * whose base is null, is the root.
 */
#include "plugins/framework/RuntimeClass.h"

bool ERuntimeClass::IsDerivedFrom(const ERuntimeClass* base) const {
    for (const ERuntimeClass* cls = this; cls; cls = cls->m_baseClass) {
        if (cls == base)
            return true;
    }
    return false;
}

const ERuntimeClass EObject::classEObject{"EObject", nullptr};

const ERuntimeClass* EObject::GetRuntimeClass() const {
    return &classEObject;
}
