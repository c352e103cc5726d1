// KV_anno_*: the annotation a shape of an annotated layer carries.
#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/Shape.h"

// Holds a shared reference to the annotation, so the annotation stays readable for as long as this
// handle holds it.
struct KV_Anno {
    std::shared_ptr<const kova::Annotation> anno;
};

extern "C" {

// A new handle holds no annotation, so every getter answers KV_INVALID_POINTER until
// KV_shape_get_anno fills it.
int32_t KV_anno_create(KV_ANNO* anno) {
    if (anno == nullptr) {
        return KV_INVALID_POINTER;
    }
    *anno = new KV_Anno;
    return KV_SUCCESS;
}

void KV_anno_free(KV_ANNO anno) {
    delete anno;
}

int32_t KV_shape_get_anno(KV_SHAPE shape, KV_ANNO anno) {
    if (shape == nullptr || anno == nullptr) {
        return KV_INVALID_POINTER;
    }
    // A shape without annotation leaves the handle with whatever it held before.
    if (!shape->anno) {
        return KV_NO_ANNOTATION;
    }
    anno->anno = shape->anno;
    return KV_SUCCESS;
}

int32_t KV_anno_get_level(KV_ANNO a, int32_t* level) {
    if (a == nullptr || !a->anno || level == nullptr)
        return KV_INVALID_POINTER;
    *level = a->anno->level;
    return KV_SUCCESS;
}

int32_t KV_anno_get_symbol(KV_ANNO a, int32_t* symbol) {
    if (a == nullptr || !a->anno || symbol == nullptr)
        return KV_INVALID_POINTER;
    *symbol = a->anno->symbol;
    return KV_SUCCESS;
}

// Both outputs are checked before either is written, so one null output leaves the other
// untouched.
int32_t KV_anno_get_text_size(KV_ANNO a, double* height, double* gapRatio) {
    if (a == nullptr || !a->anno || height == nullptr || gapRatio == nullptr)
        return KV_INVALID_POINTER;
    *height = a->anno->height;
    *gapRatio = a->anno->gapRatio;
    return KV_SUCCESS;
}

int32_t KV_anno_get_offset(KV_ANNO a, double* x, double* y) {
    if (a == nullptr || !a->anno || x == nullptr || y == nullptr)
        return KV_INVALID_POINTER;
    *x = a->anno->xOffset;
    *y = a->anno->yOffset;
    return KV_SUCCESS;
}

int32_t KV_anno_get_text(KV_ANNO a, char* text, size_t size) {
    if (a == nullptr || !a->anno || text == nullptr)
        return KV_INVALID_POINTER;
    // Answers KV_TRUNCATED when copyText reports that the text did not fit in `size`.
    return kova::copyText(text, size, a->anno->text) ? KV_SUCCESS : KV_TRUNCATED;
}

int32_t KV_anno_get_placement(KV_ANNO a, KV_SHAPE placement) {
    if (a == nullptr || !a->anno || placement == nullptr)
        return KV_INVALID_POINTER;
    *placement = a->anno->placement;
    return KV_SUCCESS;
}

}  // extern "C"
