// The value reads both server record sets share: every read goes through the
// record set's own ValueAt, which knows where the current row keeps its values.
#pragma once

#include <string>
#include <vector>

#include "plugins/framework/RecordSet.h"

class KovaValueRecordSet : public ERecordSet {
  public:
    using ERecordSet::ERecordSet;

    EDBValue GetFieldValue(const std::string& name) override;
    bool QueryFieldValue(const std::string& name, EDBValue& value) override;
    bool QueryStringAt(int index, std::string& value) override;
    bool QueryRealAt(int index, double& value) override;

  protected:
    // The value at a field index of the current row; null when there is none.
    virtual EDBValue ValueAt(int index) = 0;
};
