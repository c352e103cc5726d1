/*
 * Matches a whole text against a pattern in two steps. parse turns the pattern into elements that
 * each match one character, or any run for "*". matchesLike then walks the text and the elements
 * together, going back to the last "*" when a character fails. "[" starts a list only when a "]"
 * follows it, and an empty "[]" adds no element.
 */
#include "viewer/dialogs/LikePattern.h"

#include <vector>

namespace tractview::dialogs {

namespace {

// One element of a pattern: a literal, "?", "#", "*" or a bracketed list.
struct Element {
    enum Kind { Literal, AnyOne, Digit, AnyRun, List } kind = Literal;
    QChar literal;
    QStringView list;  // between the brackets, without a leading "!"
    bool negated = false;

    bool matches(QChar c) const {
        switch (kind) {
            case Literal:
                return c == literal;
            case AnyOne:
                return true;
            case Digit:
                return c >= u'0' && c <= u'9';
            case List:
                // The list test flips for a "!" list, so "[!]" with its empty list matches any one
                // character.
                return inList(c) != negated;
            case AnyRun:
                // A "*" never reaches here, because matchesLike handles it before calling matches.
                break;
        }
        return false;
    }

    bool inList(QChar c) const {
        for (qsizetype i = 0; i < list.size(); ++i) {
            // A "-" between two characters makes a range: "a-z0" holds a to z and 0, while a "-"
            // at either end stands for itself.
            if (i + 2 < list.size() && list[i + 1] == u'-') {
                if (c >= list[i] && c <= list[i + 2]) {
                    return true;
                }
                i += 2;
            } else if (c == list[i]) {
                return true;
            }
        }
        return false;
    }
};

std::vector<Element> parse(QStringView pattern) {
    std::vector<Element> elements;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        Element e;
        if (c == u'*') {
            e.kind = Element::AnyRun;
        } else if (c == u'?') {
            e.kind = Element::AnyOne;
        } else if (c == u'#') {
            e.kind = Element::Digit;
        } else if (c == u'[' && pattern.indexOf(u']', i + 1) > i) {
            const qsizetype close = pattern.indexOf(u']', i + 1);
            QStringView inside = pattern.sliced(i + 1, close - i - 1);
            // Leaves i on the "]", and the loop's increment then moves past it.
            i = close;
            if (inside.isEmpty()) {
                continue;  // "[]" matches the empty string
            }
            e.kind = Element::List;
            e.negated = inside.front() == u'!';
            e.list = e.negated ? inside.sliced(1) : inside;
        } else {
            e.literal = c;
        }
        elements.push_back(e);
    }
    return elements;
}

}  // namespace

bool matchesLike(QStringView text, QStringView pattern) {
    const std::vector<Element> elements = parse(pattern);
    // Greedy match with one back-tracking point: the last "*" seen.
    std::size_t p = 0;
    qsizetype t = 0;
    std::size_t starElement = elements.size();
    qsizetype starText = 0;
    // For "abc" and "a*c": "a" matches, "*" is recorded at text 1, "b" fails against "c", so the
    // "*" takes "b" and "c" then matches at text 2.
    while (t < text.size()) {
        if (p < elements.size() && elements[p].kind == Element::AnyRun) {
            starElement = p++;
            starText = t;
        } else if (p < elements.size() && elements[p].matches(text[t])) {
            ++p;
            ++t;
        } else if (starElement < elements.size()) {
            p = starElement + 1;
            // Lets the last "*" take one more character, then retries the elements after it from
            // there.
            t = ++starText;
        } else {
            return false;
        }
    }
    // A trailing "*" matches the empty rest, so "ab*" matches "ab"; an empty text matches only a
    // pattern whose elements are all "*".
    while (p < elements.size() && elements[p].kind == Element::AnyRun) {
        ++p;
    }
    return p == elements.size();
}

}  // namespace tractview::dialogs
