#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plugins/framework/Shapes.h"

// The features of a CAD table as the tests that read drawings whole compare them.

namespace draftsrc::test {

struct TableFeature {
    std::string handle;
    std::string entity;
    std::string text;
    ERectangle bounds;
    long parts = 0;
    std::vector<EVertex> points;
    // Every field's name and value as text, in the table's order.
    std::vector<std::pair<std::string, std::string>> values;
};

// The features of one kind in their order, the drawing read whole or not; a test
// failure, and none, when the drawing does not load.
std::vector<TableFeature> ReadTableFeatures(const std::string& path, int32_t kind, bool whole);

}  // namespace draftsrc::test
