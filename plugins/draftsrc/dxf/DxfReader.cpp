#include "plugins/draftsrc/dxf/DxfReader.h"

#include <cmath>
#include <string>
#include <string_view>

#include "plugins/draftsrc/dxf/DxfByteSource.h"
#include "plugins/draftsrc/dxf/DxfEntityParser.h"
#include "plugins/draftsrc/dxf/DxfGroupReader.h"
#include "plugins/draftsrc/dxf/DxfReadState.h"
#include "plugins/draftsrc/dxf/DxfWholeEntities.h"
#include "plugins/draftsrc/model/CadCodePage.h"

namespace draftsrc {

namespace {

// Files of release 2007 (AC1021) and later hold UTF-8 whatever code page
// their header names.
bool IsUnicodeRelease(std::string_view version) {
    return version.size() == 6 && version.starts_with("AC") && version.substr(2) >= "1021";
}

// One read of one file, section by section. Each section reader answers
// false when the file holds something that stops the read.
class DxfFileReader {
  public:
    DxfFileReader(DxfGroupReader& groups, CadDrawing& drawing, const CadReadOptions& options)
        : groups_(groups), state_(groups, drawing), parser_(state_), whole_(state_, parser_) {
        drawing.readWhole = options.whole;
    }

    void Read();

  private:
    bool ReadSection(std::string_view name);
    bool ReadHeader();
    bool ReadTables();
    void ReadTableEntry(std::string_view entry);
    bool ReadBlocks();
    bool ReadEntities();
    bool ReadClasses();
    void SkipGroupsToNextEntity();
    void DecideFlatness(bool entitiesStartHere);
    void ScanForThirdDimension(bool entitiesStartHere);
    void Finish();
    // The record of the entity named, or null for a name not read.
    CadEntity* ParseEntity(std::string_view name);

    DxfGroupReader& groups_;
    DxfReadState state_;
    DxfEntityParser parser_;
    DxfWholeEntities whole_;
    CadPoint3 extentMin_;
    CadPoint3 extentMax_;
    bool headerGaveExtents_ = false;
    bool flatnessDecided_ = false;
    CadEntity* lastEntity_ = nullptr;
};

void DxfFileReader::Read() {
    for (;;) {
        const int16_t code = groups_.ReadCode();
        if (groups_.AtEnd() || code != 0) {
            break;
        }
        const std::string_view word = groups_.ReadString();
        if (word == "EOF") {
            break;
        }
        if (word != "SECTION") {
            continue;
        }
        if (groups_.ReadCode() != 2) {
            break;
        }
        const std::string name(groups_.ReadString());
        if (!ReadSection(name)) {
            break;
        }
    }
    Finish();
}

bool DxfFileReader::ReadSection(std::string_view name) {
    if (name == "HEADER") {
        return ReadHeader();
    }
    if (name == "TABLES") {
        return ReadTables();
    }
    if (name == "BLOCKS") {
        return ReadBlocks();
    }
    if (name == "ENTITIES") {
        return ReadEntities();
    }
    if (name == "CLASSES") {
        return ReadClasses();
    }
    if (name == "OBJECTS") {
        SkipGroupsToNextEntity();
        groups_.ReadString();
    }
    return false;
}

void DxfFileReader::SkipGroupsToNextEntity() {
    while (groups_.ReadCode() != 0) {
        groups_.SkipValue();
    }
}

bool DxfFileReader::ReadHeader() {
    CadPoint3* selected = nullptr;
    std::string variable;
    bool unicodeRelease = false;
    for (int16_t code = groups_.ReadCode(); code != 0; code = groups_.ReadCode()) {
        if (code == 9) {
            variable = groups_.ReadString();
            selected = variable == "$EXTMIN"   ? &extentMin_
                       : variable == "$EXTMAX" ? &extentMax_
                                               : nullptr;
            headerGaveExtents_ = headerGaveExtents_ || selected != nullptr;
        } else if ((code == 40 || code == 70) && DimensionStyleCodeOfVariable(variable) != 0) {
            state_.headerDimensionStyle.ReadGroup(DimensionStyleCodeOfVariable(variable), groups_);
        } else if (code == 3 && variable == "$DWGCODEPAGE") {
            state_.codePage = CadCodePageFromName(groups_.ReadString());
        } else if (code == 1 && variable == "$ACADVER") {
            unicodeRelease = IsUnicodeRelease(groups_.ReadString());
        } else if (selected != nullptr && code == 10) {
            selected->x = groups_.ReadReal();
        } else if (selected != nullptr && code == 20) {
            selected->y = groups_.ReadReal();
        } else if (selected != nullptr && code == 30) {
            selected->z = groups_.ReadReal();
        } else {
            groups_.SkipValue();
        }
    }
    if (unicodeRelease) {
        state_.codePage = kCadCodePageUtf8;
    }
    // Flat unless the depth is more than a hundredth of the width or height.
    const double depth = std::fabs(extentMax_.z - extentMin_.z);
    state_.flat = !(depth > 0.01 * std::fabs(extentMax_.x - extentMin_.x) ||
                    depth > 0.01 * std::fabs(extentMax_.y - extentMin_.y));
    return groups_.ReadString() == "ENDSEC";
}

bool DxfFileReader::ReadTables() {
    int16_t code = groups_.ReadCode();
    while (code == 0 && !groups_.AtEnd()) {
        const std::string_view word = groups_.ReadString();
        if (word == "ENDSEC") {
            return true;
        }
        if (word != "ENDTAB") {
            if (word != "TABLE") {
                return false;
            }
            SkipGroupsToNextEntity();  // the table's own header
            while (!groups_.AtEnd()) {
                const std::string entry(groups_.ReadString());
                if (entry == "ENDTAB" || groups_.AtEnd()) {
                    break;
                }
                ReadTableEntry(entry);
            }
        }
        code = groups_.ReadCode();
    }
    return true;
}

void DxfFileReader::ReadTableEntry(std::string_view entry) {
    std::string name;
    std::string linetypeName;
    int32_t flags = 0;
    int32_t colour = 7;
    const bool dimensionStyle = entry == "DIMSTYLE";
    DxfDimensionStyle dimension = state_.headerDimensionStyle;
    for (int16_t code = groups_.ReadCode(); code != 0; code = groups_.ReadCode()) {
        switch (code) {
            case 2:
                name = groups_.ReadString();
                break;
            case 6:
                linetypeName = groups_.ReadString();
                break;
            case 62:
                colour = groups_.ReadInt16();
                break;
            case 70:
                flags = groups_.ReadInt16();
                break;
            default:
                if (!dimensionStyle || !dimension.ReadGroup(code, groups_)) {
                    groups_.SkipValue();
                }
                break;
        }
    }
    if (dimensionStyle) {
        state_.dimensionStyles.insert_or_assign(name, dimension);
    } else if (entry == "LTYPE") {
        state_.AddLinetype(name, flags);
    } else if (entry == "STYLE") {
        state_.AddTextStyle(name, flags);
    } else if (entry == "LAYER") {
        state_.AddLayer(name, flags, colour, state_.LinetypeIndex(linetypeName));
    } else if (entry == "BLOCK_RECORD") {
        state_.AddBlock(name);
    }
}

// Each block record heads the chain of the entities that follow it.
bool DxfFileReader::ReadBlocks() {
    DecideFlatness(false);
    if (groups_.ReadCode() != 0) {
        return false;
    }
    CadEntity* previous = nullptr;
    while (!groups_.AtEnd()) {
        const std::string name(groups_.ReadString());
        if (name == "ENDSEC") {
            return true;
        }
        CadEntity* record = ParseEntity(name);
        if (record == nullptr) {
            SkipGroupsToNextEntity();
        } else if (record->kind == kCadBlock) {
            previous = record;
        } else {
            if (previous != nullptr) {
                previous->next = record;
            }
            previous = record;
            while (previous->next != nullptr) {  // records an entity brings along
                previous = previous->next;
            }
        }
    }
    return true;
}

bool DxfFileReader::ReadEntities() {
    DecideFlatness(true);
    if (groups_.ReadCode() != 0) {
        return false;
    }
    while (!groups_.AtEnd()) {
        const std::string name(groups_.ReadString());
        if (name == "ENDSEC") {
            return true;
        }
        CadEntity* record = ParseEntity(name);
        if (record == nullptr) {
            SkipGroupsToNextEntity();
            continue;
        }
        // A block record here is listed as a block; linking it would tie its
        // chain into the entity list and could close a loop.
        if (record->kind == kCadBlock) {
            continue;
        }
        if (lastEntity_ != nullptr) {
            lastEntity_->next = record;
        } else {
            state_.drawing.firstEntity = record;
        }
        lastEntity_ = record;
        while (lastEntity_->next != nullptr) {  // records an entity brings along
            lastEntity_ = lastEntity_->next;
        }
    }
    return true;
}

CadEntity* DxfFileReader::ParseEntity(std::string_view name) {
    if (state_.drawing.readWhole) {
        if (CadEntity* record = whole_.Parse(name)) {
            return record;
        }
    }
    return parser_.Parse(name);
}

bool DxfFileReader::ReadClasses() {
    if (groups_.ReadCode() != 0) {
        return false;
    }
    while (!groups_.AtEnd()) {
        if (groups_.ReadString() == "ENDSEC") {
            return true;
        }
        SkipGroupsToNextEntity();
    }
    return true;
}

// Without header extents the entities decide, once, before the blocks are
// converted, so that block contents and entities take the same verdict.
void DxfFileReader::DecideFlatness(bool entitiesStartHere) {
    if (headerGaveExtents_ || flatnessDecided_) {
        return;
    }
    flatnessDecided_ = true;
    ScanForThirdDimension(entitiesStartHere);
}

// Any elevation, corner z or normal off the z axis from the ENTITIES section
// to the end of the file makes the drawing three-dimensional.
void DxfFileReader::ScanForThirdDimension(bool entitiesStartHere) {
    const DxfGroupReader::Mark mark = groups_.Remember();
    bool inEntities = entitiesStartHere;
    bool sectionStarts = false;
    for (;;) {
        const int16_t code = groups_.ReadCode();
        if (groups_.AtEnd()) {
            break;
        }
        if (!inEntities) {
            if (code == 0) {
                sectionStarts = groups_.ReadString() == "SECTION";
            } else if (code == 2 && sectionStarts) {
                inEntities = groups_.ReadString() == "ENTITIES";
                sectionStarts = false;
            } else {
                groups_.SkipValue();
                sectionStarts = false;
            }
        } else if ((code >= 30 && code <= 33) || code == 210 || code == 220) {
            if (groups_.ReadReal() != 0) {
                state_.flat = false;
                break;
            }
        } else if (code == 230) {
            if (groups_.ReadReal() != 1) {
                state_.flat = false;
                break;
            }
        } else {
            groups_.SkipValue();
        }
    }
    groups_.Restore(mark);
}

void DxfFileReader::Finish() {
    CadDrawing& drawing = state_.drawing;
    drawing.extentMin = extentMin_;
    drawing.extentMax = extentMax_;
    drawing.sourceKind = kCadSourceDxf;
    drawing.threeDimensional = !state_.flat;
    if (drawing.linetypes.empty()) {
        state_.AddLinetype("CONTINUOUS", 0);
    }
    if (drawing.layers.empty()) {
        state_.AddLayer("0", 0, 7, 0);
    }
    if (drawing.textStyles.empty()) {
        state_.AddTextStyle("STANDARD", 0);
    }
    state_.ResolvePendingInserts();
    drawing.Rewind();
}

std::unique_ptr<CadDrawing> ReadFrom(DxfByteSource& source, const CadReadOptions& options) {
    auto drawing = std::make_unique<CadDrawing>();
    DxfGroupReader groups(source);
    DxfFileReader(groups, *drawing, options).Read();
    return drawing;
}

}  // namespace

std::unique_ptr<CadDrawing> ReadDxfDrawing(const std::string& path, const CadReadOptions& options) {
    DxfByteSource source;
    if (!source.OpenFile(path)) {
        return nullptr;
    }
    return ReadFrom(source, options);
}

std::unique_ptr<CadDrawing> ReadDxfDrawingFromMemory(const unsigned char* data, std::size_t size,
                                                     const CadReadOptions& options) {
    DxfByteSource source;
    source.OpenMemory(data, size);
    return ReadFrom(source, options);
}

}  // namespace draftsrc
