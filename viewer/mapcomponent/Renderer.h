#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "viewer/mapcomponent/Symbol.h"

namespace mapcomponent {

// How a feature layer is drawn when it does not use its single symbol.
class Renderer {
  public:
    enum class Kind { ValueMap, ClassBreaks, Label };
    virtual ~Renderer() = default;
    virtual Kind kind() const = 0;

    QString Field;
};

// One symbol per listed value; a feature whose value (as text) is not listed is not drawn.
class ValueMapRenderer : public Renderer {
  public:
    Kind kind() const override { return Kind::ValueMap; }

    int SymbolType = FillSymbol;
    int ValueCount() const { return int(values_.size()); }
    // New values get distinct colours and no size (the layer's); earlier ones keep theirs.
    void setValueCount(int count);
    QString Value(int i) const;
    void setValue(int i, const QString& value);
    Symbol& symbol(int i);
    // Index of the value equal to text, or -1.
    int indexOf(const QString& text) const;

  private:
    std::vector<QString> values_;
    std::vector<Symbol> symbols_;
};

// Breaks b0 < b1 < ... split values into BreakCount + 1 classes: symbol(0) for v <= b0,
// symbol(i) for b(i-1) < v <= b(i), symbol(BreakCount) for v > the last break.
class ClassBreaksRenderer : public Renderer {
  public:
    Kind kind() const override { return Kind::ClassBreaks; }

    int SymbolType = FillSymbol;
    int BreakCount() const { return int(breaks_.size()); }
    void setBreakCount(int count);
    double Break(int i) const;
    void setBreak(int i, double value);
    // Symbols 0 ... BreakCount.
    Symbol& symbol(int i);
    int classOf(double value) const;
    // Ramps over all BreakCount + 1 symbols, from the first to the last.
    void rampColors(Color from, Color to);
    void sizeSymbols(double from, double to);

  private:
    std::vector<double> breaks_;
    std::vector<Symbol> symbols_{Symbol{}};
};

// Draws the text of `Field` at each feature. The four settings are fixed by the viewer to
// 1, false, false, true.
class LabelRenderer : public Renderer {
  public:
    Kind kind() const override { return Kind::Label; }

    TextSymbol& symbol(int i = 0) {
        (void)i;
        return text_;
    }
    const TextSymbol& symbol(int i = 0) const {
        (void)i;
        return text_;
    }

    int symbolCount = 1;           // one text symbol for every feature
    bool allowDuplicates = false;  // false: each distinct text is drawn once per pass
    bool followLines = false;      // stored; labels are always drawn straight
    bool drawBackground = true;    // a white halo keeps labels readable on any fill

  private:
    TextSymbol text_;
};

}  // namespace mapcomponent
