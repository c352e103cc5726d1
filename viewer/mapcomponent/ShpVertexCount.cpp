#include "viewer/mapcomponent/ShpVertexCount.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstdint>

namespace mapcomponent {

namespace {

constexpr qint64 kHeaderSize = 100;
constexpr qint64 kPointSize = 16;
// Beyond this many records, reading each record header costs more than it saves.
constexpr qint64 kMaxRecordsToVisit = 200'000;

// Where the vertex count sits in a record's content, by shape type; -1 when the record
// type has no count (points have one vertex each).
int vertexCountOffset(std::int32_t shapeType) {
    switch (shapeType) {
        case 3:  // lines and polygons: type, box, part count, vertex count
        case 5:
        case 13:
        case 15:
        case 23:
        case 25:
            return 40;
        case 8:  // multipoints: type, box, vertex count
        case 18:
        case 28:
            return 36;
        default:
            return -1;
    }
}

bool readInt32(QFile& file, qint64 at, std::int32_t& value, bool bigEndian) {
    char bytes[4];
    if (!file.seek(at) || file.read(bytes, 4) != 4) {
        return false;
    }
    value =
        bigEndian ? qFromBigEndian<std::int32_t>(bytes) : qFromLittleEndian<std::int32_t>(bytes);
    return true;
}

}  // namespace

std::size_t shpVertexCount(const QString& shpPath) {
    QFile shp(shpPath);
    if (!shp.open(QIODevice::ReadOnly) || shp.size() < kHeaderSize) {
        return 0;
    }
    const qint64 capacity = (shp.size() - kHeaderSize) / kPointSize;
    std::int32_t shapeType = 0;
    if (!readInt32(shp, 32, shapeType, false)) {
        return 0;
    }
    const QFileInfo info(shpPath);
    QFile shx(info.path() + "/" + info.completeBaseName() + "." +
              (info.suffix() == "SHP" ? "SHX" : "shx"));
    if (!shx.open(QIODevice::ReadOnly) || shx.size() < kHeaderSize) {
        return std::size_t(capacity);
    }
    const qint64 records = (shx.size() - kHeaderSize) / 8;
    const int offset = vertexCountOffset(shapeType);
    if (offset < 0) {
        return std::size_t(std::min(records, capacity));
    }
    if (records > kMaxRecordsToVisit) {
        return std::size_t(capacity);
    }
    qint64 total = 0;
    for (qint64 i = 0; i < records && total < capacity; ++i) {
        std::int32_t words = 0, count = 0;
        if (readInt32(shx, kHeaderSize + 8 * i, words, true) && words > 0 &&
            readInt32(shp, 2 * qint64(words) + 8 + offset, count, false) && count > 0) {
            total += count;
        }
    }
    return std::size_t(std::min(total, capacity));
}

}  // namespace mapcomponent
