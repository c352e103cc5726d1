// Field definitions of tables and record sets.
#pragma once

#include <string>

// Lists the field types and describes one field by name, alias, type, length, precision and scale.
// IsShape and IsNumeric test ranges of the enum values, so the shape types must stay contiguous
// from point to multipoint, and the numeric types from Numeric to Double.
enum EFieldTypeEnum {
    eFieldTypeUnknown = 0,
    eFieldTypeFixedText = 1,
    eFieldTypeNumeric = 2,
    eFieldTypeInteger = 3,
    eFieldTypeSmallInteger = 4,
    eFieldTypeSingle = 5,
    eFieldTypeDouble = 6,
    eFieldTypeDate = 7,
    eFieldTypeBoolean = 8,
    eFieldTypeVarText = 9,
    eFieldTypeBinary = 10,
    eFieldTypeShapePoint = 11,
    eFieldTypeShapeLine = 12,
    eFieldTypeShapePolygon = 13,
    eFieldTypeShapeMultiPoint = 14,
};

struct ETableField {
    std::string m_name;
    std::string m_alias;
    EFieldTypeEnum m_type = eFieldTypeUnknown;
    long m_length = 0;
    int m_precision = 0;
    int m_scale = 0;

    ETableField() = default;
    // name is copied into m_name before being moved into m_alias; this works because m_name is
    // declared first and so initialized first, which makes the alias default to the name.
    ETableField(std::string name, EFieldTypeEnum type, long length = 0, int precision = 0,
                int scale = 0)
        : m_name(name),
          m_alias(std::move(name)),
          m_type(type),
          m_length(length),
          m_precision(precision),
          m_scale(scale) {}

    bool IsShape() const {
        return m_type >= eFieldTypeShapePoint && m_type <= eFieldTypeShapeMultiPoint;
    }
    bool IsText() const { return m_type == eFieldTypeFixedText || m_type == eFieldTypeVarText; }
    bool IsNumeric() const { return m_type >= eFieldTypeNumeric && m_type <= eFieldTypeDouble; }
};
