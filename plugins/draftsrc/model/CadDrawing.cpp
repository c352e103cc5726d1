#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc {

namespace {

template <class T>
const T* At(const std::vector<T>& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
        return nullptr;
    }
    return &table[static_cast<std::size_t>(index)];
}

}  // namespace

const CadEntity* CadDrawing::NextEntity() {
    if (filter_) {
        while (cursor_ != nullptr && !filter_(cursor_->kind)) {
            cursor_ = cursor_->next;
        }
    }
    const CadEntity* record = cursor_;
    if (record != nullptr) {
        cursor_ = record->next;
    }
    return record;
}

const CadEntity* CadDrawing::AdvanceFrom(const CadEntity* record) {
    cursor_ = record != nullptr ? record->next : nullptr;
    return cursor_;
}

bool CadDrawing::PositionAtBlock(int index) {
    const CadBlock* block = Block(index);
    cursor_ = block;
    return block != nullptr;
}

const CadBlock* CadDrawing::Block(int index) const {
    const auto* slot = At(blocks, index);
    return slot != nullptr ? *slot : nullptr;
}

const CadLayer* CadDrawing::Layer(int index) const {
    return At(layers, index);
}

const CadLinetype* CadDrawing::Linetype(int index) const {
    return At(linetypes, index);
}

const CadTextStyle* CadDrawing::TextStyle(int index) const {
    if (sourceKind == kCadSourceDgn) {
        index = DgnFontStyleIndex(index);
    }
    return At(textStyles, index);
}

int CadDrawing::TagCount(const CadEntity* record) const {
    if (sourceKind != kCadSourceDgn || record == nullptr || record->kind == kCadAttribute) {
        return 0;
    }
    int count = 0;
    for (const CadEntity* tag = record->next; tag != nullptr && tag->kind == kCadAttribute;
         tag = tag->next) {
        ++count;
    }
    return count;
}

const CadAttribute* CadDrawing::TagAt(const CadEntity* record, int index) const {
    if (sourceKind != kCadSourceDgn || record == nullptr || index < 0) {
        return nullptr;
    }
    const CadEntity* tag = record->next;
    for (int i = 0; i < index && tag != nullptr; ++i) {
        tag = tag->next;
    }
    return EntityAs<CadAttribute>(tag);
}

void CadDrawing::GetExtents(CadPoint3& minimum, CadPoint3& maximum) const {
    minimum = extentMin;
    maximum = extentMax;
}

void ReleaseDrawing(CadDrawing* drawing) {
    delete drawing;
}

int DgnFontStyleIndex(int font) {
    // Styles in table order: Standard, Working, Fancy, Engineering, Compressed,
    // Iges1001, Iges1002, Iges1003, Italics, Greek, Iso_fontleft,
    // Iso_fontright, Intl_engineering, Architectural, Block_outline,
    // Low_res_filled, Uppercase, Font060.
    enum : unsigned char {
        Std = 0,
        Wrk = 1,
        Fcy = 2,
        Eng = 3,
        Cmp = 4,
        I01 = 5,
        I02 = 6,
        I03 = 7,
        Ita = 8,
        Grk = 9,
        IsL = 10,
        IsR = 11,
        Int = 12,
        Arc = 13,
        Blk = 14,
        Upp = 16
    };
    static constexpr unsigned char kStyleOfFont[60] = {
        Std, Wrk, Fcy, Eng, Eng, Eng, Eng, Cmp, Std, Std,  // 0-9
        Eng, Eng, Eng, Eng, Eng, I01, I02, I03, Eng, Eng,  // 10-19
        Eng, Eng, Eng, Ita, Eng, Eng, Eng, Eng, Eng, Grk,  // 20-29
        IsL, IsR, Int, Eng, Eng, Eng, Eng, Eng, Eng, Eng,  // 30-39
        Arc, Blk, Blk, Eng, Eng, Eng, Eng, Eng, Eng, Eng,  // 40-49
        Upp, Eng, Eng, Eng, Eng, Eng, Eng, Eng, Eng, Eng,  // 50-59
    };
    if (font < 0 || font >= 60) {
        return Std;
    }
    return kStyleOfFont[font];
}

}  // namespace draftsrc
