#pragma once

#include <cstdint>
#include <vector>

#include "plugins/draftsrc/dgn/DgnDesign.h"
#include "plugins/draftsrc/dgn/DgnElement.h"
#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/draftsrc/model/DrawingArena.h"

// Tags: values attached to an element (its association identifier), named
// and typed by a tag set definition that may come before or after them.

namespace draftsrc {

struct DgnTagDefinition {
    uint16_t number = 0;
    const char* name = "";
    int16_t type = 0;  // 1 string, 3 integer, 4 real
};

// The tag set definitions read so far.
class DgnTagSets {
  public:
    // Reads a definition from an application element on level 24.
    void Read(const DgnElement& element, const DgnDesign& design, DrawingArena& arena);
    // The definition of tag number in the set, or null.
    const DgnTagDefinition* Find(uint32_t setId, int number) const;

  private:
    struct Set {
        uint32_t id = 0;
        uint16_t size = 0;                   // tag numbers run from 1 to size
        std::vector<DgnTagDefinition> tags;  // as many as the element holds
    };
    std::vector<Set> sets_;
};

// A tag element, its record built but not yet placed or named.
struct DgnTag {
    uint32_t setId = 0;
    uint32_t target = 0;  // association identifier of the element it belongs to
    uint16_t number = 0;
    CadAttribute record;  // placed from the reference point (0, 0, 0)
};

DgnTag ReadDgnTag(const DgnElement& element, const DgnDesign& design, DrawingArena& arena);

// Names and types the record from its definition.
void NameDgnTag(CadAttribute& record, const DgnTagDefinition& definition);
// A tag whose definition never came.
void MarkDgnTagUndefined(CadAttribute& record);

}  // namespace draftsrc
