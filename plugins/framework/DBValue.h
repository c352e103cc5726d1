// A single database value of any kind the framework knows, with its text and
// number renderings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class EDBValue {
  public:
    enum Kind {
        kNull = 0,
        kInteger = 1,
        kString = 2,
        kReal = 3,
        kBoolean = 4,
        kBlob = 5,
        kDate = 6
    };

    EDBValue() = default;

    static EDBValue Integer(long value);
    // decimals < 0 renders the shortest text that keeps the value.
    static EDBValue Real(double value, int decimals = -1);
    static EDBValue String(std::string value);
    static EDBValue Boolean(bool value);
    static EDBValue Blob(std::vector<std::uint8_t> bytes);
    // A date is kept as the text its source gave (e.g. "20240131").
    static EDBValue Date(std::string text);

    void SetNull() { *this = EDBValue(); }
    void SetInteger(long value) { *this = Integer(value); }
    void SetReal(double value, int decimals = -1) { *this = Real(value, decimals); }
    void SetString(std::string value) { *this = String(std::move(value)); }
    void SetBoolean(bool value) { *this = Boolean(value); }
    void SetBlob(std::vector<std::uint8_t> bytes) { *this = Blob(std::move(bytes)); }
    void SetDate(std::string text) { *this = Date(std::move(text)); }

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == kNull; }
    int GetDecimals() const { return m_decimals; }

    // Conversions between kinds: text is read as a decimal number, a boolean
    // is 1 or 0, a real is truncated towards zero for GetInteger.
    long GetInteger() const;
    double GetReal() const;
    bool GetBoolean() const;
    std::string GetString() const;
    const std::vector<std::uint8_t>& GetBlob() const { return m_blob; }

    bool operator==(const EDBValue& other) const;

  private:
    Kind m_kind = kNull;
    long m_integer = 0;
    double m_real = 0.0;
    int m_decimals = -1;
    std::string m_text;
    std::vector<std::uint8_t> m_blob;
};
