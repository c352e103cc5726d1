/*
 * Parses a where clause into a tree of Nodes and evaluates it against one row at a time through a
 * FieldReader, using SQL's three-valued logic. TokenizeSql supplies the tokens, and Parser builds
 * the tree by recursive descent: OR binds loosest, then AND, then NOT and parentheses, then single
 * predicates. Parser records only its first error. Evaluator walks the tree, reading each field
 * through the reader and treating an unreadable field as null; a row is selected only when the
 * whole clause is true. Parse must succeed before EvaluateExpression, GetFieldNames or
 * GetOrderedIds have anything to work on; without a tree they answer false or nothing.
 */
#include "plugins/framework/SqlQuery.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "plugins/framework/SqlLexer.h"
#include "plugins/framework/TextCompare.h"

namespace {

// Unknown is what a comparison with a null gives; NOT keeps it, and in AND and OR only a deciding
// False or True overrides it.
enum class Truth { False, True, Unknown };

// An operand is either a field read anew for each row (isField, with `field` holding its name) or
// a literal fixed at parse time.
struct Operand {
    bool isField = false;
    std::string field;
    EDBValue literal;
};

}  // namespace

// By kind: kOr and kAnd hold two or more children and kNot one; predicate kinds hold only
// operands, kCompare and kLike two, kBetween three (value, low, high), kIn the value followed by
// one or more items, and kIsNull one.
struct SqlQuery::Node {
    enum Kind { kOr, kAnd, kNot, kCompare, kLike, kIn, kBetween, kIsNull };
    Kind kind;
    bool negated = false;                         // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL
    std::string op;                               // comparison operator
    std::vector<Operand> operands;                // left operand first
    std::vector<std::unique_ptr<Node>> children;  // AND, OR, NOT
};

namespace {

using Node = SqlQuery::Node;

class Parser {
  public:
    Parser(const std::vector<SqlToken>& tokens, std::string& error)
        : m_tokens(tokens), m_error(error) {}

    std::unique_ptr<Node> ParseClause() {
        auto root = ParseOr(0);
        if (root && Peek().kind != SqlToken::kEnd)
            return Fail("unexpected '" + Peek().text + "'");
        return root;
    }

  private:
    const SqlToken& Peek() const { return m_tokens[m_pos]; }
    // Take never moves past the last token, which is always kEnd, so Peek stays in range however
    // often a failing parse takes.
    const SqlToken& Take() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }

    bool IsKeyword(std::string_view keyword) const {
        return Peek().kind == SqlToken::kWord && EqualsIgnoreCase(Peek().text, keyword);
    }
    bool IsKeywordAt(std::size_t ahead, std::string_view keyword) const {
        // Lookahead is clamped to the last token, so reading past the end sees kEnd and matches no
        // keyword.
        std::size_t pos = std::min(m_pos + ahead, m_tokens.size() - 1);
        return m_tokens[pos].kind == SqlToken::kWord &&
               EqualsIgnoreCase(m_tokens[pos].text, keyword);
    }
    bool IsSymbol(std::string_view symbol) const {
        return Peek().kind == SqlToken::kSymbol && Peek().text == symbol;
    }
    bool AcceptKeyword(std::string_view keyword) {
        if (!IsKeyword(keyword))
            return false;
        Take();
        return true;
    }
    bool AcceptSymbol(std::string_view symbol) {
        if (!IsSymbol(symbol))
            return false;
        Take();
        return true;
    }

    // Only the first failure is recorded; failures met while the recursion unwinds leave it as it
    // is. Returns null so callers can hand it straight up.
    std::unique_ptr<Node> Fail(const std::string& message) {
        if (m_error.empty()) {
            m_error = message + (Peek().kind == SqlToken::kEnd
                                     ? " at the end of the clause"
                                     : " at offset " + std::to_string(Peek().offset));
        }
        return nullptr;
    }

    static std::unique_ptr<Node> MakeNode(Node::Kind kind) {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        return node;
    }

    // AND and OR keep their operands in one list, so long chains do not nest.
    std::unique_ptr<Node> ParseOr(int depth) {
        // Example: "a=1 OR b=2 OR c=3" yields one kOr with three children, while a lone operand is
        // returned as it is, with no wrapping node.
        auto first = ParseAnd(depth);
        if (!first || !IsKeyword("OR"))
            return first;
        auto node = MakeNode(Node::kOr);
        node->children.push_back(std::move(first));
        while (AcceptKeyword("OR")) {
            auto next = ParseAnd(depth);
            if (!next)
                return nullptr;
            node->children.push_back(std::move(next));
        }
        return node;
    }

    std::unique_ptr<Node> ParseAnd(int depth) {
        auto first = ParseNot(depth);
        if (!first || !IsKeyword("AND"))
            return first;
        auto node = MakeNode(Node::kAnd);
        node->children.push_back(std::move(first));
        while (AcceptKeyword("AND")) {
            auto next = ParseNot(depth);
            if (!next)
                return nullptr;
            node->children.push_back(std::move(next));
        }
        return node;
    }

    std::unique_ptr<Node> ParseNot(int depth) {
        // Depth grows only through NOT and parentheses, so this bounds recursion on inputs such as
        // "((((..."; AND and OR chains loop and do not add to it.
        if (depth >= SqlQuery::kMaxDepth)
            return Fail("clause nested too deeply");
        if (AcceptKeyword("NOT")) {
            auto operand = ParseNot(depth + 1);
            if (!operand)
                return nullptr;
            auto node = MakeNode(Node::kNot);
            node->children.push_back(std::move(operand));
            return node;
        }
        if (AcceptSymbol("(")) {
            auto inner = ParseOr(depth + 1);
            if (!inner)
                return nullptr;
            if (!AcceptSymbol(")"))
                return Fail("expected ')'");
            // Parentheses leave no node of their own; the inner tree is returned directly.
            return inner;
        }
        return ParsePredicate();
    }

    std::unique_ptr<Node> ParsePredicate() {
        std::optional<Operand> left = ParseOperand();
        if (!left)
            return nullptr;
        if (AcceptKeyword("IS")) {
            auto node = MakeNode(Node::kIsNull);
            node->negated = AcceptKeyword("NOT");
            if (!AcceptKeyword("NULL"))
                return Fail("expected NULL");
            node->operands.push_back(std::move(*left));
            return node;
        }
        bool negated = false;
        // NOT is taken here only when LIKE, ILIKE, IN or BETWEEN follows it; "a NOT = 1" falls
        // through to the comparisons and fails.
        if (IsKeyword("NOT") && (IsKeywordAt(1, "LIKE") || IsKeywordAt(1, "ILIKE") ||
                                 IsKeywordAt(1, "IN") || IsKeywordAt(1, "BETWEEN"))) {
            Take();
            negated = true;
        }
        // LIKE ignores case already, so ILIKE (as other SQL dialects write it) is the same.
        if (AcceptKeyword("LIKE") || AcceptKeyword("ILIKE"))
            return ParseRest(Node::kLike, negated, std::move(*left), 1);
        if (AcceptKeyword("BETWEEN"))
            return ParseBetween(negated, std::move(*left));
        if (AcceptKeyword("IN"))
            return ParseIn(negated, std::move(*left));
        // The lexer already yields "<=" and the like as single symbols, so each must match whole
        // and the order of this list does not matter.
        static const char* const comparisons[] = {"=", "<>", "!=", "<", "<=", ">", ">="};
        for (const char* op : comparisons) {
            if (AcceptSymbol(op)) {
                auto node = ParseRest(Node::kCompare, false, std::move(*left), 1);
                if (node)
                    node->op = op;
                return node;
            }
        }
        return Fail("expected a comparison");
    }

    std::unique_ptr<Node> ParseRest(Node::Kind kind, bool negated, Operand left, int count) {
        auto node = MakeNode(kind);
        node->negated = negated;
        node->operands.push_back(std::move(left));
        for (int i = 0; i < count; ++i) {
            std::optional<Operand> operand = ParseOperand();
            if (!operand)
                return nullptr;
            node->operands.push_back(std::move(*operand));
        }
        return node;
    }

    std::unique_ptr<Node> ParseBetween(bool negated, Operand left) {
        // The low bound is parsed first and the following AND is consumed here, so ParseAnd never
        // sees it as a conjunction; "x BETWEEN 1 AND 5 AND y = 2" therefore has two terms.
        auto node = ParseRest(Node::kBetween, negated, std::move(left), 1);
        if (!node)
            return nullptr;
        if (!AcceptKeyword("AND"))
            return Fail("expected AND in BETWEEN");
        std::optional<Operand> high = ParseOperand();
        if (!high)
            return nullptr;
        node->operands.push_back(std::move(*high));
        return node;
    }

    std::unique_ptr<Node> ParseIn(bool negated, Operand left) {
        if (!AcceptSymbol("("))
            return Fail("expected '(' after IN");
        auto node = MakeNode(Node::kIn);
        node->negated = negated;
        node->operands.push_back(std::move(left));
        // An IN list needs at least one item; items are separated by commas, and a trailing comma
        // fails because no operand follows it.
        do {
            std::optional<Operand> item = ParseOperand();
            if (!item)
                return nullptr;
            node->operands.push_back(std::move(*item));
        } while (AcceptSymbol(","));
        if (!AcceptSymbol(")"))
            return Fail("expected ')' after the IN list");
        return node;
    }

    // A sign applies only to a number literal, so "-x" fails. On success the operand's token is
    // taken; on failure nothing past the sign is.
    std::optional<Operand> ParseOperand() {
        Operand operand;
        bool negative = false;
        if (IsSymbol("-") || IsSymbol("+")) {
            negative = Take().text == "-";
            if (Peek().kind != SqlToken::kNumber) {
                Fail("expected a number after the sign");
                return std::nullopt;
            }
        }
        const SqlToken& token = Peek();
        switch (token.kind) {
            case SqlToken::kNumber:
                operand.literal = NumberValue(token.text, negative);
                break;
            case SqlToken::kString:
                operand.literal = EDBValue::String(token.text);
                break;
            case SqlToken::kQuotedName:
                operand.isField = true;
                operand.field = token.text;
                break;
            case SqlToken::kWord:
                // NULL leaves the operand as a literal holding a default EDBValue.
                if (EqualsIgnoreCase(token.text, "NULL"))
                    break;
                // Keywords cannot be bare field names; a field called AND must be written quoted,
                // as [AND].
                for (const char* keyword :
                     {"AND", "OR", "NOT", "LIKE", "ILIKE", "IN", "BETWEEN", "IS"}) {
                    if (EqualsIgnoreCase(token.text, keyword)) {
                        Fail("expected a value or field name");
                        return std::nullopt;
                    }
                }
                operand.isField = true;
                operand.field = token.text;
                break;
            default:
                Fail("expected a value or field name");
                return std::nullopt;
        }
        Take();
        return operand;
    }

    // Text without a point or exponent becomes an integer unless strtol reports overflow, in which
    // case it is read as a real; any other text is a real. Example: "42" gives Integer 42, "4.2e1"
    // Real 42.0. The sign is applied after reading.
    static EDBValue NumberValue(const std::string& text, bool negative) {
        bool integral = text.find_first_of(".eE") == std::string::npos;
        if (integral) {
            errno = 0;
            long value = std::strtol(text.c_str(), nullptr, 10);
            if (errno != ERANGE)
                return EDBValue::Integer(negative ? -value : value);
        }
        double value = std::strtod(text.c_str(), nullptr);
        return EDBValue::Real(negative ? -value : value);
    }

    const std::vector<SqlToken>& m_tokens;
    std::string& m_error;
    std::size_t m_pos = 0;
};

// ---- evaluation ------------------------------------------------------------

bool IsNumericKind(const EDBValue& value) {
    // Booleans count as numbers here and are later read through GetReal.
    return value.GetKind() == EDBValue::kInteger || value.GetKind() == EDBValue::kReal ||
           value.GetKind() == EDBValue::kBoolean;
}

// A text that is wholly a decimal number (blanks around it allowed).
std::optional<double> TextAsNumber(const std::string& text) {
    // strtod skips leading blanks itself and the loop allows trailing ones; infinities and NaN are
    // rejected, so text such as "inf" is compared as text.
    const char* begin = text.c_str();
    char* end = nullptr;
    double number = std::strtod(begin, &end);
    if (end == begin)
        return std::nullopt;
    while (*end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Orders two non-null values: numerically when both are numbers (or one is a
// number and the other a text that reads as one), otherwise as texts with
// trailing blanks ignored, as fixed-width text fields are padded.
int CompareValues(const EDBValue& a, const EDBValue& b) {
    // Example: Integer 10 against String "9 " compares 10 with 9 and orders after it; against
    // "abc" the text reads as no number, so the two GetString texts are compared instead.
    std::optional<double> x, y;
    if (IsNumericKind(a) && IsNumericKind(b)) {
        x = a.GetReal();
        y = b.GetReal();
    } else if (IsNumericKind(a)) {
        x = a.GetReal();
        y = TextAsNumber(b.GetString());
    } else if (IsNumericKind(b)) {
        x = TextAsNumber(a.GetString());
        y = b.GetReal();
    }
    if (x && y)
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    std::string as = a.GetString(), bs = b.GetString();
    // Only spaces are trimmed and the comparison is bytewise, so "Abc  " equals "Abc" but not
    // "abc".
    int order = TrimTrailingBlanks(as).compare(TrimTrailingBlanks(bs));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

Truth FromBool(bool value) {
    return value ? Truth::True : Truth::False;
}

Truth Negate(Truth truth) {
    return truth == Truth::Unknown ? truth : FromBool(truth == Truth::False);
}

Truth Compare(const EDBValue& a, const std::string& op, const EDBValue& b) {
    // Any null operand makes the comparison unknown, so "f = NULL" is never true; IS NULL is the
    // way to test for null.
    if (a.IsNull() || b.IsNull())
        return Truth::Unknown;
    int order = CompareValues(a, b);
    if (op == "=")
        return FromBool(order == 0);
    if (op == "<>" || op == "!=")
        return FromBool(order != 0);
    if (op == "<")
        return FromBool(order < 0);
    if (op == "<=")
        return FromBool(order <= 0);
    if (op == ">")
        return FromBool(order > 0);
    // Anything not matched above is taken as ">=", the only operator left from the parser's list.
    return FromBool(order >= 0);
}

// LIKE with % (any run) and _ (one character), ignoring case. Backtracks only
// to the last %, so the work is bounded by text length times pattern length.
bool MatchLike(std::string_view text, std::string_view pattern) {
    // Case is folded per byte with tolower, so only single-byte letters match across case.
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    std::size_t t = 0, p = 0;
    std::size_t starPattern = std::string_view::npos, starText = 0;
    // Example: "abcbd" against "a%bd": after a and %, b matches text 1 but d fails against c, so
    // the % takes one more character and retrying from text 3 matches "bd".
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '_' || (pattern[p] != '%' && same(pattern[p], text[t])))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string_view::npos) {
            // On a mismatch after a %, the % absorbs one more character of text and matching
            // resumes just after the %.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Trailing %s match an empty rest, so "abc" matches "abc%". There is no escape, so % and _ are
    // always wildcards.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

class Evaluator {
  public:
    explicit Evaluator(const SqlQuery::FieldReader& reader) : m_reader(reader) {}

    Truth Evaluate(const Node& node) {
        switch (node.kind) {
            case Node::kOr: {
                // OR: the first True wins; otherwise any Unknown makes the result Unknown, and
                // only all-False children give False.
                Truth result = Truth::False;
                for (const auto& child : node.children) {
                    Truth t = Evaluate(*child);
                    if (t == Truth::True)
                        return t;
                    if (t == Truth::Unknown)
                        result = t;
                }
                return result;
            }
            case Node::kAnd: {
                // AND mirrors OR: the first False wins, otherwise any Unknown makes the result
                // Unknown.
                Truth result = Truth::True;
                for (const auto& child : node.children) {
                    Truth t = Evaluate(*child);
                    if (t == Truth::False)
                        return t;
                    if (t == Truth::Unknown)
                        result = t;
                }
                return result;
            }
            case Node::kNot:
                return Negate(Evaluate(*node.children[0]));
            case Node::kCompare:
                return Compare(Value(node.operands[0]), node.op, Value(node.operands[1]));
            case Node::kIsNull:
                // IS NULL tests the value itself, so it never yields Unknown.
                return FromBool(Value(node.operands[0]).IsNull() != node.negated);
            case Node::kLike: {
                EDBValue text = Value(node.operands[0]), pattern = Value(node.operands[1]);
                if (text.IsNull() || pattern.IsNull())
                    return Truth::Unknown;
                // Both values are matched as their GetString text, so a number field is matched
                // through its text form.
                return FromBool(MatchLike(text.GetString(), pattern.GetString()) != node.negated);
            }
            case Node::kBetween: {
                EDBValue value = Value(node.operands[0]);
                Truth low = Compare(value, ">=", Value(node.operands[1]));
                Truth high = Compare(value, "<=", Value(node.operands[2]));
                // BETWEEN is false when either bound fails, even if the other is unknown: 7
                // BETWEEN 1 AND NULL is unknown, but 0 BETWEEN 1 AND NULL is false.
                Truth both = low == Truth::False || high == Truth::False
                                 ? Truth::False
                                 : (low == Truth::Unknown || high == Truth::Unknown ? Truth::Unknown
                                                                                    : Truth::True);
                return node.negated ? Negate(both) : both;
            }
            case Node::kIn: {
                EDBValue value = Value(node.operands[0]);
                Truth found = Truth::False;
                // Stops at the first True. A null item leaves `found` Unknown, so 2 IN (1, NULL)
                // is unknown and 2 NOT IN (1, NULL) is not true either.
                for (std::size_t i = 1; i < node.operands.size() && found != Truth::True; ++i) {
                    Truth t = Compare(value, "=", Value(node.operands[i]));
                    if (t != Truth::False)
                        found = t;
                }
                return node.negated ? Negate(found) : found;
            }
        }
        return Truth::Unknown;
    }

  private:
    EDBValue Value(const Operand& operand) {
        if (!operand.isField)
            return operand.literal;
        EDBValue value;
        // A missing reader, or one that cannot read the field, gives null, so an unknown field
        // name makes its predicates unknown rather than failing the query.
        if (!m_reader || !m_reader(operand.field, value))
            value.SetNull();
        return value;
    }

    const SqlQuery::FieldReader& m_reader;
};

// Names are gathered depth-first, operands before children, each kept once when compared without
// case; the first spelling met is the one kept.
void CollectFields(const Node& node, std::vector<std::string>& names) {
    for (const Operand& operand : node.operands) {
        if (operand.isField &&
            std::none_of(names.begin(), names.end(), [&](const std::string& name) {
                return EqualsIgnoreCase(name, operand.field);
            }))
            names.push_back(operand.field);
    }
    for (const auto& child : node.children)
        CollectFields(*child, names);
}

}  // namespace

SqlQuery::SqlQuery() = default;
SqlQuery::~SqlQuery() = default;
SqlQuery::SqlQuery(SqlQuery&&) noexcept = default;
SqlQuery& SqlQuery::operator=(SqlQuery&&) noexcept = default;

bool SqlQuery::Parse(std::string_view clause) {
    // The old tree and error are cleared first, so a failed Parse leaves no earlier clause behind
    // to evaluate.
    m_root.reset();
    m_error.clear();
    std::vector<SqlToken> tokens;
    if (!TokenizeSql(clause, tokens, m_error))
        return false;
    // A single token is only the end token, so the clause was empty or blank.
    if (tokens.size() == 1) {
        m_error = "empty where clause";
        return false;
    }
    Parser parser(tokens, m_error);
    m_root = parser.ParseClause();
    if (!m_root && m_error.empty())
        m_error = "malformed where clause";
    return m_root != nullptr;
}

bool SqlQuery::EvaluateExpression(const FieldReader& reader) const {
    if (!m_root)
        return false;
    Evaluator evaluator(reader);
    // Unknown selects nothing, as in SQL.
    return evaluator.Evaluate(*m_root) == Truth::True;
}

std::vector<std::string> SqlQuery::GetFieldNames() const {
    std::vector<std::string> names;
    if (m_root)
        CollectFields(*m_root, names);
    return names;
}

bool SqlQuery::GetOrderedIds(std::string_view idField, std::vector<long>& ids) const {
    ids.clear();
    // Only a top-level "id = n", "n = id" or "id IN (...)" without NOT qualifies; a clause joined
    // by AND or OR, or of any other form, gives false.
    if (!m_root || m_root->negated ||
        !(m_root->kind == Node::kIn || (m_root->kind == Node::kCompare && m_root->op == "=")))
        return false;
    const std::vector<Operand>& operands = m_root->operands;
    // `n = id` reads as well as `id = n`.
    std::size_t fieldIndex = operands[0].isField ? 0 : 1;
    // For IN the field must be on the left, so "5 IN (id)" is rejected.
    if (m_root->kind == Node::kIn && fieldIndex != 0)
        return false;
    // When neither compare operand is a field, index 1 is checked here and fails. The id field
    // name is matched without case.
    if (!operands[fieldIndex].isField || !EqualsIgnoreCase(operands[fieldIndex].field, idField))
        return false;
    // Ids come out in the order written, duplicates kept: "ID IN (3, 1, 3)" gives 3, 1, 3. Any
    // operand that is not an integer literal, such as 3.0, '3' or another field, clears `ids` and
    // gives false.
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i == fieldIndex)
            continue;
        if (operands[i].isField || operands[i].literal.GetKind() != EDBValue::kInteger) {
            ids.clear();
            return false;
        }
        ids.push_back(operands[i].literal.GetInteger());
    }
    return true;
}
