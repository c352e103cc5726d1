// libFuzzer entry for the DGN reading path: reads the input as a design, by
// default and whole, touches everything each drawing holds, components of
// cells and complexes included, then serves it through the feature tables as
// a user's design is, so that a bad record shows wherever it does.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fuzz/cad/CadTablesWalk.h"
#include "plugins/draftsrc/dgn/DgnReader.h"
#include "plugins/draftsrc/model/DgnLinkages.h"

namespace {

using namespace draftsrc;

// Walks at most this many records in all; the reader must not make loops,
// and a loop would show as a run that never ends.
constexpr int kMaxRecords = 10'000'000;
// Deeper than the reader ever nests.
constexpr int kMaxDepth = 64;

std::size_t Touch(const char* text) {
    return text != nullptr ? std::strlen(text) : 0;
}

template <class Point>
std::size_t TouchVertices(const Point* vertices, int count) {
    std::size_t sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += vertices[i].x != 0;
    }
    return sum;
}

std::size_t TouchList(const CadDrawing& drawing, const CadEntity* first, int depth, int& records) {
    if (depth > kMaxDepth) {
        __builtin_trap();
    }
    std::size_t sum = 0;
    for (const CadEntity* e = first; e != nullptr; e = e->next) {
        if (++records > kMaxRecords) {
            __builtin_trap();  // a loop in the lists
        }
        sum += static_cast<std::size_t>(e->kind);
        if (const CadGraphic* g = GraphicOf(e)) {
            sum += drawing.Layer(g->layer) != nullptr ? Touch(drawing.Layer(g->layer)->name) : 0;
            for (int i = 0; i < DgnLinkageCount(g->extra); ++i) {
                sum += static_cast<std::size_t>(DgnLinkageAt(g->extra, i).link);
            }
        }
        if (const auto* text = EntityAs<CadTextRecord>(e)) {
            sum += Touch(text->text) + (drawing.TextStyle(text->textStyle) != nullptr);
        } else if (const auto* tag = EntityAs<CadAttribute>(e)) {
            sum += Touch(tag->tag);
            sum += tag->valueKind == kCadValueText ? Touch(tag->value.text) : 0;
        } else if (const auto* cell = EntityAs<CadCell>(e)) {
            sum += Touch(cell->name) + TouchList(drawing, cell->firstComponent, depth + 1, records);
        } else if (const auto* complex = EntityAs<CadComplex>(e)) {
            sum += TouchList(drawing, complex->firstComponent, depth + 1, records);
        } else if (const auto* string = EntityAs<CadFlatLineString>(e)) {
            sum += TouchVertices(string->vertices, string->vertexCount);
        } else if (const auto* string3 = EntityAs<Cad3DLineString>(e)) {
            sum += TouchVertices(string3->vertices, string3->vertexCount);
        } else if (const auto* multiline = EntityAs<CadFlatMultiline>(e)) {
            sum += TouchVertices(multiline->vertices, multiline->vertexCount);
        } else if (const auto* multiline3 = EntityAs<Cad3DMultiline>(e)) {
            sum += TouchVertices(multiline3->vertices, multiline3->vertexCount);
        } else if (const auto* paths = EntityAs<CadPathSet>(e)) {
            for (int i = 0; i < paths->partCount; ++i) {
                sum += static_cast<std::size_t>(paths->partStarts[i]);
            }
            sum += TouchVertices(paths->points, paths->pointCount);
        }
    }
    return sum;
}

void ReadAndServe(const uint8_t* data, std::size_t size, const CadReadOptions& options) {
    auto drawing = ReadDgnDrawingFromMemory(data, size, options);
    int records = 0;
    std::size_t sum = TouchList(*drawing, drawing->firstEntity, 0, records);
    for (const CadLayer& layer : drawing->layers) {
        sum += Touch(layer.name) + (drawing->Linetype(layer.linetype) != nullptr);
    }
    if (drawing->colourTable != nullptr) {
        sum += drawing->colourTable[767];
    }
    volatile std::size_t keep = sum;  // the walk must not be optimised away
    (void)keep;
    fuzz::WalkCadTables(std::move(drawing), "drawing.dgn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ReadAndServe(data, size, CadReadOptions{false});
    ReadAndServe(data, size, CadReadOptions{true});
    return 0;
}
