/*
 * Forward-only moving and the typed value reads over the cursor. EOF covers both the past-end and
 * error states, and every read goes through the subclass's ValueAt.
 */
#include "plugins/kovasrc/KovaValueRecordSet.h"

bool KovaValueRecordSet::IsEOF() {
    return m_cursor.state() == KovaCursor::kPastEnd || m_cursor.state() == KovaCursor::kError;
}

bool KovaValueRecordSet::Move(long n) {
    // Refuses a negative count and a cursor whose state is not positive. Move(0) succeeds without
    // moving, and Move(3) calls MoveNext three times, stopping at the first failure.
    if (m_cursor.state() <= 0 || n < 0)
        return false;
    for (long i = 0; i < n; ++i) {
        if (!MoveNext())
            return false;
    }
    return true;
}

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
    // A null value reads as 0.0 but still answers false.
    value = found.IsNull() ? 0.0 : found.GetReal();
    return !found.IsNull();
}
