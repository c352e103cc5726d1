#include "fuzz/cad/CadDrawingTouch.h"

#include <cstddef>
#include <cstring>

namespace draftsrc::fuzz {

namespace {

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

}  // namespace

void TouchDrawing(const CadDrawing& drawing) {
    std::size_t sum = TouchList(drawing, drawing.firstEntity);
    for (int i = 0; i < drawing.BlockCount(); ++i) {
        sum += TouchList(drawing, drawing.Block(i));
    }
    for (const CadLayer& layer : drawing.layers) {
        sum += Touch(layer.name) + (drawing.Linetype(layer.linetype) != nullptr);
    }
    for (const CadTextStyle& style : drawing.textStyles) {
        sum += Touch(style.name);
    }
    volatile std::size_t keep = sum;  // the walk must not be optimised away
    (void)keep;
}

}  // namespace draftsrc::fuzz
