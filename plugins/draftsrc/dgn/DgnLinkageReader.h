#pragma once

#include <cstdint>
#include <vector>

#include "plugins/draftsrc/dgn/DgnElement.h"
#include "plugins/draftsrc/model/DgnLinkages.h"

namespace draftsrc {

// What an element's attribute data says about it.
struct DgnElementLinks {
    std::vector<DgnLinkage> linkages;  // database linkages, no two alike
    bool hasAssociation = false;
    uint32_t association = 0;  // the element's association identifier
};

// The element types whose attribute data is looked at.
bool DgnTypeCarriesLinkages(int type);

// Reads the attribute data of an element whose attribute bit is set.
DgnElementLinks ReadDgnLinkages(const DgnElement& element);

}  // namespace draftsrc
