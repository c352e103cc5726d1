// libFuzzer entry for the DXF reading path: reads the input as a drawing,
// by default and whole, touches everything each drawing holds, then serves
// it through the feature tables as a user's drawing is, so that a bad record
// shows wherever it does.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fuzz/cad/CadTablesWalk.h"
#include "plugins/draftsrc/dxf/DxfReader.h"

namespace {

using namespace draftsrc;

// Walks at most this many records of one list; the reader must not make
// loops, and a loop would show as a run that never ends.
constexpr int kMaxRecords = 10'000'000;

std::size_t Touch(const char* text) {
    return text != nullptr ? std::strlen(text) : 0;
}

std::size_t TouchList(const CadDrawing& drawing, const CadEntity* first) {
    std::size_t sum = 0;
    int count = 0;
    for (const CadEntity* e = first; e != nullptr && count < kMaxRecords; e = e->next, ++count) {
        sum += static_cast<std::size_t>(e->kind);
        if (const CadGraphic* g = GraphicOf(e)) {
            sum += drawing.Layer(g->layer) != nullptr ? Touch(drawing.Layer(g->layer)->name) : 0;
        }
        if (const auto* text = EntityAs<CadTextRecord>(e)) {
            sum += Touch(text->text);
        } else if (const auto* attribute = EntityAs<CadAttribute>(e)) {
            sum += Touch(attribute->tag) + Touch(attribute->value.text);
        } else if (const auto* mtext = EntityAs<CadMText>(e)) {
            sum += Touch(mtext->text);
        } else if (const auto* shape = EntityAs<CadShapeRecord>(e)) {
            sum += Touch(shape->name);
        } else if (const auto* block = EntityAs<CadBlock>(e)) {
            sum += Touch(block->name);
        } else if (const auto* lw = EntityAs<CadFlatLwPolyline>(e)) {
            for (int i = 0; i < lw->vertexCount; ++i) {
                sum += lw->vertices[i].bulge != 0;
            }
        } else if (const auto* lw3 = EntityAs<Cad3DLwPolyline>(e)) {
            for (int i = 0; i < lw3->vertexCount; ++i) {
                sum += lw3->vertices[i].bulge != 0;
            }
        } else if (const auto* ml = EntityAs<CadFlatMultiline>(e)) {
            for (int i = 0; i < ml->vertexCount; ++i) {
                sum += ml->vertices[i].x != 0;
            }
        } else if (const auto* ml3 = EntityAs<Cad3DMultiline>(e)) {
            for (int i = 0; i < ml3->vertexCount; ++i) {
                sum += ml3->vertices[i].z != 0;
            }
        } else if (const auto* insert = EntityAs<CadInsert>(e)) {
            sum += drawing.Block(insert->block) != nullptr;
        } else if (const auto* paths = EntityAs<CadPathSet>(e)) {
            for (int i = 0; i < paths->partCount; ++i) {
                sum += static_cast<std::size_t>(paths->partStarts[i]);
            }
            for (int i = 0; i < paths->pointCount; ++i) {
                sum += paths->points[i].x != 0;
            }
            sum += Touch(paths->name);
        }
    }
    if (count == kMaxRecords) {
        __builtin_trap();  // a loop in the lists
    }
    return sum;
}

void ReadAndServe(const uint8_t* data, std::size_t size, const CadReadOptions& options) {
    auto drawing = ReadDxfDrawingFromMemory(data, size, options);
    std::size_t sum = TouchList(*drawing, drawing->firstEntity);
    for (int i = 0; i < drawing->BlockCount(); ++i) {
        sum += TouchList(*drawing, drawing->Block(i));
    }
    for (const CadLayer& layer : drawing->layers) {
        sum += Touch(layer.name) + (drawing->Linetype(layer.linetype) != nullptr);
    }
    for (const CadTextStyle& style : drawing->textStyles) {
        sum += Touch(style.name);
    }
    volatile std::size_t keep = sum;  // the walk must not be optimised away
    (void)keep;
    fuzz::WalkCadTables(std::move(drawing), "drawing.dxf");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ReadAndServe(data, size, CadReadOptions{false});
    ReadAndServe(data, size, CadReadOptions{true});
    return 0;
}
