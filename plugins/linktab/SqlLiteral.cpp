/*
 * Writes values and names into SQL text by wrapping them in a quote and doubling every copy of
 * that quote found inside them.
 */
#include "plugins/linktab/SqlLiteral.h"

namespace {

std::string Wrap(const std::string& text, const std::string& quote) {
    std::string out = quote;
    for (std::size_t at = 0; at < text.size();) {
        // The whole quote is matched at once, so quotes of several characters work too: with ',
        // the text it's becomes 'it''s'.
        if (text.compare(at, quote.size(), quote) == 0) {
            out += quote + quote;
            at += quote.size();
        } else {
            out += text[at++];
        }
    }
    return out + quote;
}

}  // namespace

std::string SqlLiteral(const EDBValue& value) {
    bool text = value.GetKind() == EDBValue::kString || value.GetKind() == EDBValue::kDate;
    return text ? Wrap(value.GetString(), "'") : value.GetString();
}

std::string QuoteIdentifier(const std::string& name, const std::string& quote) {
    if (quote.empty() || quote == " ")
        return name;
    return Wrap(name, quote);
}
