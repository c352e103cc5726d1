#include <string>
#include <string_view>
#include <vector>

#include "fuzz/framework/FrameworkFuzzTargets.h"
#include "plugins/framework/SqlQuery.h"

int FuzzSqlQuery(const std::uint8_t* data, std::size_t size) {
    std::string_view clause(reinterpret_cast<const char*>(data), size);
    SqlQuery query;
    if (!query.Parse(clause))
        return 0;
    // A record whose fields take every kind of value, chosen by name length.
    auto reader = [](const std::string& field, EDBValue& value) {
        switch (field.size() % 5) {
            case 0:
                value = EDBValue::Integer(static_cast<long>(field.size()));
                return true;
            case 1:
                value = EDBValue::Real(2.5, 1);
                return true;
            case 2:
                value = EDBValue::String(field);
                return true;
            case 3:
                value = EDBValue();
                return true;
            default:
                return false;
        }
    };
    query.EvaluateExpression(reader);
    query.GetFieldNames();
    std::vector<long> ids;
    query.GetOrderedIds("FeatureId", ids);
    return 0;
}
