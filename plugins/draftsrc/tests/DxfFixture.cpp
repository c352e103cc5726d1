#include "plugins/draftsrc/tests/DxfFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "plugins/draftsrc/dxf/DxfGroupReader.h"

namespace draftsrc::test {

namespace {

void AppendLittleEndian(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Point(const CadPoint2& p) {
    return "(" + Number(p.x) + " " + Number(p.y) + ")";
}

std::string Point(const CadPoint3& p) {
    return "(" + Number(p.x) + " " + Number(p.y) + " " + Number(p.z) + ")";
}

std::string Axes(const CadAxes& a) {
    return "axes " + Point(a.x) + Point(a.y);
}

}  // namespace

std::vector<DxfGroup> Groups(std::string_view text) {
    std::vector<DxfGroup> groups;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && line.front() == ' ') {
            line.remove_prefix(1);
        }
        if (line.empty()) {
            continue;
        }
        const std::size_t space = line.find(' ');
        DxfGroup group;
        group.code = std::atoi(std::string(line.substr(0, space)).c_str());
        group.value = space == std::string_view::npos ? "" : std::string(line.substr(space + 1));
        groups.push_back(group);
    }
    return groups;
}

std::string AsciiDxf(const std::vector<DxfGroup>& groups, std::string_view lineEnd) {
    std::string out;
    for (const DxfGroup& group : groups) {
        out += std::to_string(group.code);
        out += lineEnd;
        out += group.value;
        out += lineEnd;
    }
    return out;
}

std::string BinaryDxf(const std::vector<DxfGroup>& groups, bool twoByteCodes) {
    std::string out("AutoCAD Binary DXF\r\n\x1a", 21);
    out.push_back('\0');
    for (const DxfGroup& group : groups) {
        if (twoByteCodes) {
            AppendLittleEndian(out, static_cast<uint16_t>(group.code), 2);
        } else if (group.code >= 0 && group.code < 255) {
            out.push_back(static_cast<char>(group.code));
        } else {
            out.push_back(static_cast<char>(255));
            AppendLittleEndian(out, static_cast<uint16_t>(group.code), 2);
        }
        switch (BinaryValueOf(group.code)) {
            case DxfBinaryValue::kString:
                out += group.value;
                out.push_back('\0');
                break;
            case DxfBinaryValue::kReal: {
                const double value = std::strtod(group.value.c_str(), nullptr);
                uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                AppendLittleEndian(out, bits, 8);
                break;
            }
            case DxfBinaryValue::kInt16:
                AppendLittleEndian(out, static_cast<uint16_t>(std::atoi(group.value.c_str())), 2);
                break;
            case DxfBinaryValue::kInt32:
                AppendLittleEndian(out, static_cast<uint32_t>(std::atoi(group.value.c_str())), 4);
                break;
            case DxfBinaryValue::kInt64:
                AppendLittleEndian(out, static_cast<uint64_t>(std::atoll(group.value.c_str())), 8);
                break;
            case DxfBinaryValue::kBoolean:
                out.push_back(static_cast<char>(std::atoi(group.value.c_str()) != 0));
                break;
            case DxfBinaryValue::kChunk:
                out.push_back(static_cast<char>(group.value.size()));
                out += group.value;
                break;
            case DxfBinaryValue::kNone:
                break;
        }
    }
    return out;
}

std::string DumpEntity(const CadDrawing& drawing, const CadEntity& e) {
    std::string out = "kind " + std::to_string(e.kind);
    if (const CadGraphic* g = GraphicOf(&e)) {
        const CadLayer* layer = drawing.Layer(g->layer);
        out += " thick " + Number(g->thickness) + " elev " + Number(g->elevation) + " handle " +
               std::to_string(g->handle) + " colour " + std::to_string(g->colour) + " layer " +
               (layer != nullptr ? layer->name : "?") + " ltype " + std::to_string(g->linetype) +
               " |";
    }
    if (auto* r = EntityAs<CadFlatLine>(&e)) {
        out += Point(r->start) + Point(r->end);
    } else if (auto* r = EntityAs<Cad3DLine>(&e)) {
        out += Point(r->start) + Point(r->end);
    } else if (auto* r = EntityAs<CadPointRecord>(&e)) {
        out += Point(r->position);
    } else if (auto* r = EntityAs<CadFlatCircle>(&e)) {
        out += Point(r->centre) + " r " + Number(r->radius);
    } else if (auto* r = EntityAs<Cad3DCircle>(&e)) {
        out += Axes(r->axes) + Point(r->centre) + " r " + Number(r->radius);
    } else if (auto* r = EntityAs<CadFlatEllipse>(&e)) {
        out += Point(r->centre) + " " + Number(r->majorRadius) + " " + Number(r->minorRadius) +
               " rot " + Number(r->rotation) + " " + Number(r->startParameter) + ".." +
               Number(r->endParameter);
    } else if (auto* r = EntityAs<Cad3DEllipse>(&e)) {
        out += Axes(r->axes) + Point(r->centre) + " " + Number(r->majorRadius) + " " +
               Number(r->minorRadius) + " rot " + Number(r->rotation) + " " +
               Number(r->startParameter) + ".." + Number(r->endParameter);
    } else if (auto* r = EntityAs<CadShapeRecord>(&e)) {
        out += Point(r->position) + " " + r->name;
    } else if (auto* r = EntityAs<CadTextRecord>(&e)) {
        out += Point(r->insertion) + Point(r->alignment) + " h " + Number(r->height) + " rot " +
               Number(r->rotation) + " '" + r->text + "' style " + std::to_string(r->textStyle) +
               " just " + std::to_string(r->horizontalJustification) + "/" +
               std::to_string(r->verticalJustification);
    } else if (auto* r = EntityAs<CadFlatArc>(&e)) {
        out += Point(r->centre) + " r " + Number(r->radius) + " " + Number(r->startAngle) + ".." +
               Number(r->endAngle);
    } else if (auto* r = EntityAs<Cad3DArc>(&e)) {
        out += Axes(r->axes) + Point(r->centre) + " r " + Number(r->radius) + " " +
               Number(r->startAngle) + ".." + Number(r->endAngle);
    } else if (auto* r = EntityAs<CadFlatCorners>(&e)) {
        for (const auto& c : r->corner)
            out += Point(c);
    } else if (auto* r = EntityAs<Cad3DCorners>(&e)) {
        for (const auto& c : r->corner)
            out += Point(c);
    } else if (auto* r = EntityAs<CadBlock>(&e)) {
        out += " '" + std::string(r->name) + "' " + Point(r->base) + " flags " +
               std::to_string(r->flags);
    } else if (auto* r = EntityAs<CadInsert>(&e)) {
        out += Point(r->insertion) + " scale " + Point(r->scale) + " spacing " +
               Number(r->columnSpacing) + "/" + Number(r->rowSpacing) + " " + Axes(r->axes) +
               " rot " + Number(r->rotation) + " block " + std::to_string(r->block) + " grid " +
               std::to_string(r->rowCount) + "x" + std::to_string(r->columnCount) +
               (r->attributesFollow ? " attribs" : "");
    } else if (auto* r = EntityAs<CadAttribute>(&e)) {
        out += Point(r->position) + Point(r->alignment) + " h " + Number(r->height) + " rot " +
               Number(r->rotation) + " " + r->tag + "='" +
               (r->valueKind == kCadValueText ? r->value.text : "?") + "' flags " +
               std::to_string(r->flags) + " just " + std::to_string(r->horizontalJustification) +
               "/" + std::to_string(r->verticalJustification);
    } else if (auto* r = EntityAs<CadFlatPolyline>(&e)) {
        out += Point(r->location) + " w " + Number(r->defaultWidth) + " flags " +
               std::to_string(r->flags) + " curve " + std::to_string(r->curveType);
    } else if (auto* r = EntityAs<Cad3DPolyline>(&e)) {
        out += Axes(r->axes) + Point(r->location) + " w " + Number(r->defaultWidth) + " flags " +
               std::to_string(r->flags) + " curve " + std::to_string(r->curveType);
    } else if (auto* r = EntityAs<CadFlatLwPolyline>(&e)) {
        out += " w " + Number(r->width) + " closed " + std::to_string(r->closed);
        for (int i = 0; i < r->vertexCount; ++i) {
            out += Point(CadPoint2{r->vertices[i].x, r->vertices[i].y}) + "b" +
                   Number(r->vertices[i].bulge);
        }
    } else if (auto* r = EntityAs<Cad3DLwPolyline>(&e)) {
        out += Axes(r->axes) + " w " + Number(r->width) + " closed " + std::to_string(r->closed);
        for (int i = 0; i < r->vertexCount; ++i) {
            out += Point(CadPoint2{r->vertices[i].x, r->vertices[i].y}) + "b" +
                   Number(r->vertices[i].bulge);
        }
    } else if (auto* r = EntityAs<CadFlatVertex>(&e)) {
        out += Point(r->position) + " b " + Number(r->bulge) + " flags " + std::to_string(r->flags);
    } else if (auto* r = EntityAs<Cad3DVertex>(&e)) {
        out += Point(r->position) + " b " + Number(r->bulge) + " flags " + std::to_string(r->flags);
    } else if (auto* r = EntityAs<CadFaceRecord>(&e)) {
        for (int i : r->index)
            out += " " + std::to_string(i);
    } else if (auto* r = EntityAs<CadMText>(&e)) {
        out += Point(r->insertion) + " h " + Number(r->height) + " rot " + Number(r->rotation) +
               " '" + r->text + "' attach " + std::to_string(r->attachment);
    } else if (auto* r = EntityAs<CadFlatMultiline>(&e)) {
        out += " closed " + std::to_string(r->closed);
        for (int i = 0; i < r->vertexCount; ++i)
            out += Point(r->vertices[i]);
    } else if (auto* r = EntityAs<Cad3DMultiline>(&e)) {
        out += " closed " + std::to_string(r->closed);
        for (int i = 0; i < r->vertexCount; ++i)
            out += Point(r->vertices[i]);
    }
    return out;
}

std::string Dump(const CadDrawing& drawing) {
    CadPoint3 minimum, maximum;
    drawing.GetExtents(minimum, maximum);
    std::string out = "extents " + Point(minimum) + Point(maximum) + " 3d " +
                      std::to_string(drawing.Is3D()) + " source " +
                      std::to_string(drawing.sourceKind) + "\n";
    for (const CadLayer& layer : drawing.layers) {
        out += "layer '" + std::string(layer.name) + "' " + std::to_string(layer.flags) + " " +
               std::to_string(layer.colour) + " " + std::to_string(layer.linetype) + "\n";
    }
    for (const CadLinetype& linetype : drawing.linetypes) {
        out += "linetype '" + std::string(linetype.name) + "' " + std::to_string(linetype.flags) +
               "\n";
    }
    for (const CadTextStyle& style : drawing.textStyles) {
        out += "style '" + std::string(style.name) + "' " + std::to_string(style.flags) + "\n";
    }
    for (const CadBlock* block : drawing.blocks) {
        out += "block chain:\n";
        int guard = 0;
        for (const CadEntity* e = block; e != nullptr && guard < 100000; e = e->next, ++guard) {
            out += "  " + DumpEntity(drawing, *e) + "\n";
        }
    }
    out += "entities:\n";
    int guard = 0;
    for (const CadEntity* e = drawing.firstEntity; e != nullptr && guard < 1000000;
         e = e->next, ++guard) {
        out += "  " + DumpEntity(drawing, *e) + "\n";
    }
    return out;
}

std::vector<int32_t> EntityKinds(const CadDrawing& drawing) {
    std::vector<int32_t> kinds;
    for (const CadEntity* e = drawing.firstEntity; e != nullptr; e = e->next) {
        kinds.push_back(e->kind);
    }
    return kinds;
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "draftsrc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::Write(const std::string& name, std::string_view content) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return file.string();
}

}  // namespace draftsrc::test
