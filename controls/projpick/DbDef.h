// One database definition of the project chooser.
#pragma once

#include <string>

namespace tractview::projpick {

struct DbDef {
    std::string dbName;  // unique among keyed definitions; the row text
    std::string dbDescription;
    std::string DbPath;  // the project database file, as stored
    std::string key;     // the key the definition is filed under; empty when none
};

}  // namespace tractview::projpick
