#include "plugins/kovasrc/KovaValueRecordSet.h"

EDBValue KovaValueRecordSet::GetFieldValue(const std::string& name) {
    return ValueAt(GetFieldIndex(name));
}

bool KovaValueRecordSet::QueryFieldValue(const std::string& name, EDBValue& value) {
    value = ValueAt(GetFieldIndex(name));
    return !value.IsNull();
}

bool KovaValueRecordSet::QueryStringAt(int index, std::string& value) {
    const EDBValue found = ValueAt(index);
    value = found.GetString();
    return !found.IsNull();
}

bool KovaValueRecordSet::QueryRealAt(int index, double& value) {
    const EDBValue found = ValueAt(index);
    value = found.IsNull() ? 0.0 : found.GetReal();
    return !found.IsNull();
}
