// What both server record sets share: the stream and its states, moving
// forward through it, and the value reads, which all go through the record
// set's own ValueAt, since it knows where the current row keeps its values.
#pragma once

#include <string>
#include <vector>

#include "plugins/framework/RecordSet.h"
#include "plugins/kovasrc/KovaCursor.h"

class KovaValueRecordSet : public ERecordSet {
  public:
    KovaValueRecordSet(const std::vector<std::string>* columns, KovaConnection* connection)
        : ERecordSet(columns), m_cursor(connection) {}

    long GetNumRecords() override { return m_cursor.numRecords(); }
    bool IsBOF() override { return m_cursor.state() == KovaCursor::kFirst; }
    bool IsEOF() override;
    bool Move(long n) override;
    bool MovePrevious() override { return false; }
    bool CanMoveTo() override { return false; }
    bool MoveTo(long) override { return false; }
    bool FindKey(const EDBValue&) override { return false; }

    EDBValue GetFieldValue(const std::string& name) override;
    bool QueryFieldValue(const std::string& name, EDBValue& value) override;
    bool QueryStringAt(int index, std::string& value) override;
    bool QueryRealAt(int index, double& value) override;

  protected:
    // The value at a field index of the current row; null when there is none.
    virtual EDBValue ValueAt(int index) = 0;

    KovaCursor m_cursor;
};
