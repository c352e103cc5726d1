/*
 * Each factory starts from a null value and fills only the members its kind uses, and the getters
 * convert between kinds by switching on the tag. Integer and boolean share m_integer, while string
 * and date share m_text, so conversions and equality treat each pair alike. A null or blob value
 * reads as 0, 0.0 or false.
 */
#include "plugins/framework/DBValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

EDBValue EDBValue::Integer(long value) {
    EDBValue v;
    v.m_kind = kInteger;
    v.m_integer = value;
    return v;
}

EDBValue EDBValue::Real(double value, int decimals) {
    EDBValue v;
    v.m_kind = kReal;
    v.m_real = value;
    // Decimals above 30 are held to 30, which bounds the "%.*f" text in GetString. Negative values
    // pass through unchanged and select the shortest form there.
    v.m_decimals = decimals > 30 ? 30 : decimals;
    return v;
}

EDBValue EDBValue::String(std::string value) {
    EDBValue v;
    v.m_kind = kString;
    v.m_text = std::move(value);
    return v;
}

EDBValue EDBValue::Boolean(bool value) {
    EDBValue v;
    v.m_kind = kBoolean;
    v.m_integer = value ? 1 : 0;
    return v;
}

EDBValue EDBValue::Blob(std::vector<std::uint8_t> bytes) {
    EDBValue v;
    v.m_kind = kBlob;
    v.m_blob = std::move(bytes);
    return v;
}

EDBValue EDBValue::Date(std::string text) {
    EDBValue v;
    v.m_kind = kDate;
    v.m_text = std::move(text);
    return v;
}

long EDBValue::GetInteger() const {
    switch (m_kind) {
        case kInteger:
        case kBoolean:
            return m_integer;
        case kReal:
        case kString:
        case kDate: {
            // Text goes through GetReal first and is then truncated, so "12.9" gives 12 and text
            // with no number gives 0.
            double real = GetReal();
            // Out-of-range or NaN reals would make the cast undefined.
            if (!(real > static_cast<double>(std::numeric_limits<long>::min()) &&
                  real < static_cast<double>(std::numeric_limits<long>::max())))
                return 0;
            return static_cast<long>(real);
        }
        default:
            return 0;
    }
}

double EDBValue::GetReal() const {
    switch (m_kind) {
        case kInteger:
        case kBoolean:
            return static_cast<double>(m_integer);
        case kReal:
            return m_real;
        case kString:
        case kDate:
            return std::strtod(m_text.c_str(), nullptr);
        default:
            return 0.0;
    }
}

bool EDBValue::GetBoolean() const {
    // Any non-zero number is true, so the strings "0.0" and "abc" are both false.
    return GetReal() != 0.0;
}

std::string EDBValue::GetString() const {
    char buffer[64];
    switch (m_kind) {
        case kInteger:
        case kBoolean:
            // A boolean holds 1 or 0 in m_integer, so it renders as a digit rather than a word.
            std::snprintf(buffer, sizeof buffer, "%ld", m_integer);
            return buffer;
        case kReal:
            // Very large reals do not fit with decimals; they take the exponent form.
            if (m_decimals < 0 || std::snprintf(buffer, sizeof buffer, "%.*f", m_decimals,
                                                m_real) >= static_cast<int>(sizeof buffer))
                std::snprintf(buffer, sizeof buffer, "%.15g", m_real);
            return buffer;
        case kString:
        case kDate:
            return m_text;
        case kBlob: {
            static const char digits[] = "0123456789ABCDEF";
            std::string hex;
            hex.reserve(m_blob.size() * 2);
            for (std::uint8_t byte : m_blob) {
                // The high nibble comes first, in capitals, so the byte 0x3C renders as "3C".
                hex += digits[byte >> 4];
                hex += digits[byte & 15];
            }
            return hex;
        }
        default:
            return {};
    }
}

bool EDBValue::operator==(const EDBValue& other) const {
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
        case kNull:
            return true;
        case kInteger:
        case kBoolean:
            return m_integer == other.m_integer;
        case kReal:
            // Reals compare exactly and must also carry the same decimals, so 1.5 with 1 decimal
            // differs from 1.5 with -1.
            return m_real == other.m_real && m_decimals == other.m_decimals;
        case kBlob:
            return m_blob == other.m_blob;
        default:
            // Strings and dates both compare by text, and the kind check above keeps a string from
            // equalling a date with the same text.
            return m_text == other.m_text;
    }
}
