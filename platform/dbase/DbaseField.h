// One field of a dBase table as the table's header describes it.
#pragma once

#include <string>

namespace tractview::dbase {

enum class DbaseFieldType {
    Text,     // character fields, and logical fields read as their letter (T, F, ?)
    Integer,  // numeric fields without decimals that fit 64 bits
    Real,     // numeric and float fields with decimals, or too wide for 64 bits
    Date,     // dates, handed out as YYYY-MM-DD
};

struct DbaseField {
    std::string name;  // as stored, decoded to UTF-8
    DbaseFieldType type = DbaseFieldType::Text;
    int width = 0;
    int decimals = 0;
};

}  // namespace tractview::dbase
