#include "plugins/draftsrc/dwg/DwgReader.h"

#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "plugins/draftsrc/dwg/DwgEntityConverter.h"
#include "plugins/draftsrc/dwg/DwgHeaderVariables.h"
#include "plugins/draftsrc/dwg/DwgObject.h"
#include "plugins/draftsrc/dwg/DwgObjectMap.h"
#include "plugins/draftsrc/dwg/DwgSections.h"
#include "plugins/draftsrc/dwg/DwgStreams.h"
#include "plugins/draftsrc/model/CadCurveBudget.h"
#include "plugins/draftsrc/model/CadFileBytes.h"

namespace draftsrc {

namespace {

// A chain of records being linked through next.
struct Chain {
    CadEntity* first = nullptr;
    CadEntity* last = nullptr;

    // The record and those it brings along (a multileader's text).
    void Append(CadEntity* record) {
        if (last != nullptr) {
            last->next = record;
        } else {
            first = record;
        }
        last = record;
        while (last->next != nullptr) {
            last = last->next;
        }
    }
};

// A control object's entries, and the handles it lists after them.
struct ControlEntries {
    std::vector<uint64_t> entries;
    std::vector<uint64_t> extra;
};

// One read of one drawing: the tables from the control objects, then each
// block's chain and the model and paper space entities.
class DwgDrawingBuilder {
  public:
    DwgDrawingBuilder(const DwgSections& sections, const DwgObjectMap& map,
                      const std::unordered_map<int32_t, std::string>& classes, CadDrawing& drawing,
                      bool flat, CadCurveBudget& curvePoints)
        : sections_(sections),
          map_(map),
          drawing_(drawing),
          converter_(drawing, tables_, classes, flat, curvePoints),
          converted_(map.entries.size(), 0) {}

    void Build();

  private:
    bool Open(uint64_t handle, DwgObject& object) const;
    // The object of the map entry, which must be the handle's.
    bool OpenEntry(std::size_t entry, uint64_t handle, DwgObject& object) const;
    // Marks the handle's object as taken into a chain and gives its map
    // entry; npos when it was taken before or is not in the map.
    std::size_t TakeOnce(uint64_t handle);
    void FindControls();
    ControlEntries ReadControl(uint64_t handle, int extra);
    void ReadLinetypes();
    void ReadLayers();
    void ReadStyles();
    void ReadBlocks();
    const char* UniqueBlockName(const char* name, std::size_t entry);
    // The entities of a block header: its block record, entities and end.
    struct BlockContents {
        uint64_t blockEntity = 0;
        uint64_t endBlock = 0;
        uint64_t first = 0;
        uint64_t last = 0;
        std::vector<uint64_t> owned;
    };
    bool ReadBlockHeader(uint64_t handle, CadBlock& block, BlockContents& contents);
    void AppendEntities(const BlockContents& contents, Chain& chain);
    void AppendLinked(uint64_t first, uint64_t last, Chain& chain);
    // Appends the entity and what it owns; its next entity comes back.
    uint64_t AppendEntity(uint64_t handle, Chain& chain);

    const DwgSections& sections_;
    const DwgObjectMap& map_;
    CadDrawing& drawing_;
    DwgTableIndex tables_;
    DwgEntityConverter converter_;
    std::vector<uint8_t> converted_;  // by object map entry
    std::unordered_set<std::string> blockNames_;
    uint64_t blockControl_ = 0;
    uint64_t layerControl_ = 0;
    uint64_t styleControl_ = 0;
    uint64_t linetypeControl_ = 0;
};

bool DwgDrawingBuilder::Open(uint64_t handle, DwgObject& object) const {
    return OpenEntry(map_.Find(handle), handle, object);
}

bool DwgDrawingBuilder::OpenEntry(std::size_t entry, uint64_t handle, DwgObject& object) const {
    return entry < map_.entries.size() && object.Open(sections_, map_.entries[entry].offset) &&
           object.handle == handle;
}

std::size_t DwgDrawingBuilder::TakeOnce(uint64_t handle) {
    const std::size_t found = map_.Find(handle);
    if (found == DwgObjectMap::npos || converted_[found] != 0) {
        return DwgObjectMap::npos;
    }
    converted_[found] = 1;
    return found;
}

void DwgDrawingBuilder::FindControls() {
    for (std::size_t entry = 0; entry < map_.entries.size(); ++entry) {
        const uint64_t handle = map_.entries[entry].handle;
        DwgObject object;
        if (!OpenEntry(entry, handle, object)) {
            continue;
        }
        uint64_t* control = object.type == kDwgBlockControl      ? &blockControl_
                            : object.type == kDwgLayerControl    ? &layerControl_
                            : object.type == kDwgStyleControl    ? &styleControl_
                            : object.type == kDwgLinetypeControl ? &linetypeControl_
                                                                 : nullptr;
        if (control != nullptr && *control == 0) {
            *control = handle;
        }
        if (blockControl_ != 0 && layerControl_ != 0 && styleControl_ != 0 &&
            linetypeControl_ != 0) {
            return;
        }
    }
}

ControlEntries DwgDrawingBuilder::ReadControl(uint64_t handle, int extra) {
    ControlEntries control;
    DwgObject object;
    if (handle == 0 || !Open(handle, object) || !object.ReadObjectCommon()) {
        return control;
    }
    const int32_t count = object.data.BitLong();
    if (count < 0 || static_cast<uint64_t>(count) > object.handles.BitsLeft() / 8) {
        return control;
    }
    for (int32_t i = 0; i < count; ++i) {
        control.entries.push_back(object.NextHandle());
    }
    for (int i = 0; i < extra; ++i) {
        control.extra.push_back(object.NextHandle());
    }
    if (object.handles.Failed()) {
        control.extra.clear();
    }
    return control;
}

// Named table records start alike: name, the referenced flag (left out, as
// DXF files leave it out), the xref index and the xref-dependent flag.
// From R2007 the drawings hold no xref index there.
std::string ReadEntryName(DwgObject& object, int32_t& flags) {
    std::string name = object.Texts().Text();
    object.data.Bit();
    if (!object.From(DwgRelease::R2007)) {
        object.data.BitShort();
    }
    flags = object.data.Bit() == 1 ? 16 : 0;
    return name;
}

void DwgDrawingBuilder::ReadLinetypes() {
    const ControlEntries control = ReadControl(linetypeControl_, 2);
    // By block and by layer first, as a DXF file lists them.
    std::vector<uint64_t> order;
    if (control.extra.size() == 2) {
        order = {control.extra[0], control.extra[1]};
    }
    order.insert(order.end(), control.entries.begin(), control.entries.end());
    for (const uint64_t handle : order) {
        DwgObject object;
        if (tables_.linetypes.count(handle) != 0 || !Open(handle, object) ||
            object.type != kDwgLinetype || !object.ReadObjectCommon()) {
            continue;
        }
        int32_t flags = 0;
        const std::string name = ReadEntryName(object, flags);
        if (object.Failed()) {
            continue;
        }
        const int index = static_cast<int>(drawing_.linetypes.size());
        drawing_.linetypes.push_back({drawing_.arena.CopyString(name), flags});
        tables_.linetypes[handle] = index;
        std::string upper = name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (upper == "BYBLOCK") {
            tables_.byBlockLinetype = index;
        } else if (upper == "CONTINUOUS") {
            tables_.continuousLinetype = index;
        }
    }
}

void DwgDrawingBuilder::ReadLayers() {
    for (const uint64_t handle : ReadControl(layerControl_, 0).entries) {
        DwgObject object;
        if (tables_.layers.count(handle) != 0 || !Open(handle, object) ||
            object.type != kDwgLayer || !object.ReadObjectCommon()) {
            continue;
        }
        int32_t flags = 0;
        const std::string name = ReadEntryName(object, flags);
        DwgBitReader& d = object.data;
        bool on = true;
        if (object.From(DwgRelease::R2000)) {
            const int values = d.BitShort();
            flags |= (values & 1) | (values & 4 ? 2 : 0) | (values & 8 ? 4 : 0);
            on = (values & 2) == 0;  // the bit marks a layer that is off
        } else {
            flags |= d.Bit();
            on = d.Bit() == 0;  // set for a layer that is off, as from R2000
            flags |= d.Bit() << 1;
            flags |= d.Bit() << 2;
        }
        int32_t colour = d.TableColour();
        if (!on && colour > 0) {
            colour = -colour;
        }
        object.handles.Handle();  // the xref block
        if (object.From(DwgRelease::R2000)) {
            object.handles.Handle();  // plot style
        }
        if (object.From(DwgRelease::R2007)) {
            object.handles.Handle();  // material
        }
        const uint64_t linetype = object.NextHandle();
        if (object.Failed()) {
            continue;
        }
        const auto found = tables_.linetypes.find(linetype);
        const int index = static_cast<int>(drawing_.layers.size());
        drawing_.layers.push_back({drawing_.arena.CopyString(name), flags, colour,
                                   found == tables_.linetypes.end() ? 0 : found->second});
        tables_.layers[handle] = index;
    }
}

void DwgDrawingBuilder::ReadStyles() {
    for (const uint64_t handle : ReadControl(styleControl_, 0).entries) {
        DwgObject object;
        if (tables_.styles.count(handle) != 0 || !Open(handle, object) ||
            object.type != kDwgStyle || !object.ReadObjectCommon()) {
            continue;
        }
        int32_t flags = 0;
        const std::string name = ReadEntryName(object, flags);
        // The drawings keep the DXF flag 1 first and the flag 4 second.
        flags |= object.data.Bit() == 1 ? 1 : 0;
        flags |= object.data.Bit() == 1 ? 4 : 0;
        if (object.Failed()) {
            continue;
        }
        tables_.styles[handle] = static_cast<int>(drawing_.textStyles.size());
        drawing_.textStyles.push_back({drawing_.arena.CopyString(name), flags});
    }
}

bool DwgDrawingBuilder::ReadBlockHeader(uint64_t handle, CadBlock& block, BlockContents& contents) {
    DwgObject object;
    if (!Open(handle, object) || object.type != kDwgBlockHeader || !object.ReadObjectCommon()) {
        return false;
    }
    DwgBitReader& d = object.data;
    int32_t flags = 0;
    block.name = drawing_.arena.CopyString(ReadEntryName(object, flags));
    const bool anonymous = d.Bit() == 1;
    const bool hasAttributes = d.Bit() == 1;
    const bool isXref = d.Bit() == 1;
    const bool overlaid = d.Bit() == 1;
    block.flags = flags | (anonymous ? 1 : 0) | (hasAttributes ? 2 : 0) | (isXref ? 4 : 0) |
                  (overlaid ? 8 : 0);
    if (object.From(DwgRelease::R2000)) {
        d.Bit();  // loaded
    }
    int32_t owned = 0;
    if (object.From(DwgRelease::R2004)) {
        owned = d.BitLong();
    }
    block.base = d.BitDouble3();
    object.handles.Handle();  // null
    contents.blockEntity = object.NextHandle();
    if (!object.From(DwgRelease::R2004)) {
        if (!isXref && !overlaid) {
            contents.first = object.NextHandle();
            contents.last = object.NextHandle();
        }
    } else if (owned > 0 && static_cast<uint64_t>(owned) <= object.handles.BitsLeft() / 8) {
        for (int32_t i = 0; i < owned; ++i) {
            contents.owned.push_back(object.NextHandle());
        }
    }
    contents.endBlock = object.NextHandle();
    return !object.Failed();
}

// Anonymous blocks share names ("*D", "*U" ...) and a drawing may hold one
// name twice; such a block is named after its place among the entries.
const char* DwgDrawingBuilder::UniqueBlockName(const char* name, std::size_t entry) {
    const std::string_view text(name);
    const bool anonymous = text.size() == 2 && text[0] == '*';
    if (!anonymous && blockNames_.insert(std::string(text)).second) {
        return name;
    }
    std::string unique = std::string(text) + std::to_string(entry);
    blockNames_.insert(unique);
    return drawing_.arena.CopyString(unique);
}

void DwgDrawingBuilder::ReadBlocks() {
    const ControlEntries control = ReadControl(blockControl_, 2);
    // Model and paper space first, as a DXF file lists them; their entities
    // are the drawing's own.
    std::vector<uint64_t> order;
    if (control.extra.size() == 2) {
        order = {control.extra[0], control.extra[1]};
    }
    order.insert(order.end(), control.entries.begin(), control.entries.end());
    std::vector<std::pair<CadBlock*, BlockContents>> blocks;
    for (const uint64_t handle : order) {
        auto* block = drawing_.arena.New<CadBlock>();
        block->kind = kCadBlock;
        BlockContents contents;
        if (tables_.blocks.count(handle) != 0 || !ReadBlockHeader(handle, *block, contents)) {
            continue;
        }
        block->name =
            UniqueBlockName(block->name, blocks.size() >= 2 ? blocks.size() - 2 : blocks.size());
        tables_.blocks[handle] = static_cast<int>(drawing_.blocks.size());
        drawing_.blocks.push_back(block);
        blocks.emplace_back(block, std::move(contents));
    }
    Chain top;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        auto& [block, contents] = blocks[i];
        const bool space = i < 2 && control.extra.size() == 2;
        Chain chain;
        chain.Append(block);
        TakeOnce(contents.blockEntity);
        if (space) {
            AppendEntities(contents, top);
        } else {
            AppendEntities(contents, chain);
        }
        if (contents.endBlock != 0) {
            AppendEntity(contents.endBlock, chain);
        }
        chain.last->next = nullptr;
    }
    drawing_.firstEntity = top.first;
}

void DwgDrawingBuilder::AppendEntities(const BlockContents& contents, Chain& chain) {
    if (!DwgAtLeast(sections_.release, DwgRelease::R2004)) {
        AppendLinked(contents.first, contents.last, chain);
        return;
    }
    for (const uint64_t handle : contents.owned) {
        AppendEntity(handle, chain);
    }
}

void DwgDrawingBuilder::AppendLinked(uint64_t first, uint64_t last, Chain& chain) {
    if (first == 0) {
        return;
    }
    uint64_t handle = first;
    // Never more steps than there are objects, whatever the links say.
    for (std::size_t steps = 0; handle != 0 && steps <= map_.entries.size(); ++steps) {
        const uint64_t next = AppendEntity(handle, chain);
        if (handle == last) {
            return;
        }
        handle = next;
    }
}

uint64_t DwgDrawingBuilder::AppendEntity(uint64_t handle, Chain& chain) {
    DwgObject object;
    if (!OpenEntry(TakeOnce(handle), handle, object)) {
        return 0;
    }
    DwgEntityLinks links;
    // Kinds without a record are read only as far as their links.
    CadEntity* record = nullptr;
    if (converter_.IsEntityType(object.type)) {
        record = converter_.Convert(object, links);
    } else if (!object.ReadEntityCommon(links.common)) {
        return 0;
    }
    if (record != nullptr) {
        chain.Append(record);
    }
    if (links.ownsSequence) {
        if (DwgAtLeast(sections_.release, DwgRelease::R2004)) {
            for (const uint64_t owned : links.owned) {
                AppendEntity(owned, chain);
            }
        } else {
            AppendLinked(links.firstOwned, links.lastOwned, chain);
        }
        AppendEntity(links.sequenceEnd, chain);
    }
    return links.common.noLinks ? handle + 1 : links.common.next;
}

void DwgDrawingBuilder::Build() {
    FindControls();
    ReadLinetypes();
    ReadLayers();
    ReadStyles();
    ReadBlocks();
    drawing_.Rewind();
}

std::string ReleaseError(std::span<const uint8_t> file) {
    if (file.size() >= 6 && file[0] == 'A' && file[1] == 'C') {
        return "unsupported DWG release \"" +
               std::string(reinterpret_cast<const char*>(file.data()), 6) + "\"";
    }
    return "not a DWG drawing";
}

std::unique_ptr<CadDrawing> ReadImage(std::span<const uint8_t> file, int32_t sourceKind,
                                      const CadReadOptions& options, std::string& error) {
    const std::optional<DwgRelease> release = DwgReleaseFromMagic(file);
    if (!release) {
        error = ReleaseError(file);
        return nullptr;
    }
    DwgSections sections;
    std::string reason;
    const bool linear = !DwgAtLeast(*release, DwgRelease::R2004);
    const bool located = linear ? ReadDwgLocatorSections(file, *release, sections, reason)
                                : ReadDwgPagedSections(file, *release, sections, reason);
    DwgHeaderVariables variables;
    DwgObjectMap map;
    std::unordered_map<int32_t, std::string> classes;
    if (!located || !ReadDwgHeaderVariables(sections, variables, reason) ||
        !ReadDwgClasses(sections, classes, reason) || !ReadDwgObjectMap(sections, map, reason)) {
        error = "damaged DWG drawing: " + reason;
        return nullptr;
    }
    auto drawing = std::make_unique<CadDrawing>();
    drawing->extentMin = variables.extentMin;
    drawing->extentMax = variables.extentMax;
    const CadPoint3& lo = variables.extentMin;
    const CadPoint3& hi = variables.extentMax;
    const double depth = std::fabs(hi.z - lo.z);
    const bool flat =
        depth <= 0.01 * std::fabs(hi.x - lo.x) && depth <= 0.01 * std::fabs(hi.y - lo.y);
    drawing->threeDimensional = !flat;
    drawing->sourceKind = sourceKind;
    drawing->readWhole = options.whole;
    CadCurveBudget curvePoints(file.size());
    DwgDrawingBuilder(sections, map, classes, *drawing, flat, curvePoints).Build();
    // An object page that the drawing needed and that does not hold damages
    // the drawing as a damaged map does.
    if (sections.objectPages != nullptr && !sections.objectPages->Failure().empty()) {
        error = "damaged DWG drawing: " + sections.objectPages->Failure();
        return nullptr;
    }
    return drawing;
}

}  // namespace

std::unique_ptr<CadDrawing> ReadDwgDrawingFromMemory(const unsigned char* data, std::size_t size,
                                                     int32_t sourceKind, std::string& error,
                                                     const CadReadOptions& options) {
    return ReadImage({data, size}, sourceKind, options, error);
}

std::unique_ptr<CadDrawing> ReadDwgDrawing(const std::string& path, int32_t sourceKind,
                                           std::string& error, const CadReadOptions& options) {
    const std::optional<CadFileBytes> bytes = ReadCadFileBytes(path);
    if (!bytes) {
        error = "cannot open the file";
        return nullptr;
    }
    return ReadImage({bytes->data.get(), bytes->size}, sourceKind, options, error);
}

}  // namespace draftsrc
