/*
 * Applies a list of inserts, updates and deletes to one table through a single record set created
 * with the where clause. EditRun::Run opens the set, begins a transaction if asked, and calls
 * Apply for each edit in order. For updates and deletes, Apply first makes the FeatureId's record
 * current. For inserts and updates it opens the add or edit, lets SetValues turn text into typed
 * values and a shape, and writes with UpdateRecord. The first failure stops the run, cancels the
 * pending change and, in a transaction, rolls back. The caller's callback adds the source's own
 * details only for failures inside the data source.
 */
#include "tools/dsinfo/EditCommand.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "plugins/framework/RecordSet.h"
#include "plugins/framework/TextCompare.h"
#include "tools/dsinfo/ShapeText.h"

namespace {

constexpr int kFailure = 2;

// Each character is tested as unsigned char, as isdigit requires; an empty string counts as all
// digits.
bool AllDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The value `text` gives a field; false when the text is no value of the
// field's type (a number that does not parse is refused, not taken as 0).
bool ValueForField(const ETableField& field, const std::string& text, EDBValue& value) {
    char* end = nullptr;
    // errno is cleared because strtol and strtod set it only on overflow, so a value left from
    // earlier would refuse good text.
    errno = 0;
    switch (field.m_type) {
        case eFieldTypeInteger:
        case eFieldTypeSmallInteger: {
            const long number = std::strtol(text.c_str(), &end, 10);
            value = EDBValue::Integer(number);
            // The whole text must parse: "12" gives 12, while "12x", "" and a number beyond long's
            // range are refused.
            return !text.empty() && *end == '\0' && errno != ERANGE;
        }
        case eFieldTypeNumeric:
        case eFieldTypeSingle:
        case eFieldTypeDouble: {
            const double number = std::strtod(text.c_str(), &end);
            value = EDBValue::Real(number);
            // Infinity and NaN, which strtod can read from text, are refused as well.
            return !text.empty() && *end == '\0' && errno != ERANGE && std::isfinite(number);
        }
        case eFieldTypeDate: {
            // A 10-character text with dashes at positions 4 and 7 loses them; other text is taken
            // as is, and in both cases exactly eight digits must remain.
            const bool dashed = text.size() == 10 && text[4] == '-' && text[7] == '-';
            const std::string digits =
                dashed ? text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2) : text;
            value = EDBValue::Date(digits);
            return digits.size() == 8 && AllDigits(digits);
        }
        case eFieldTypeBoolean:
            // Only "0", "1" and "true" or "false" in any case pass; any other word is refused even
            // though a false value was already set.
            value = EDBValue::Boolean(text == "1" || EqualsIgnoreCase(text, "true"));
            return text == "0" || text == "1" || EqualsIgnoreCase(text, "true") ||
                   EqualsIgnoreCase(text, "false");
        case eFieldTypeBinary:
        case eFieldTypeShapePoint:
        case eFieldTypeShapeLine:
        case eFieldTypeShapePolygon:
        case eFieldTypeShapeMultiPoint:
            // Binary and shape fields take no --set text; a shape comes through --shape.
            return false;
        default:
            // Text and any other type take the text unchanged.
            value = EDBValue::String(text);
            return true;
    }
}

// Lives for one RunEdits call, holding the table, options, streams and callback by reference;
// m_set owns the record set that every edit goes through.
class EditRun {
  public:
    EditRun(ETable& table, const DsInfoOptions& options, std::ostream& out, std::ostream& err,
            const std::function<void()>& reportDetails)
        : m_table(table),
          m_options(options),
          m_out(out),
          m_err(err),
          m_reportDetails(reportDetails) {}

    int Run() {
        // One record set, narrowed by --where, serves every edit, so updates and deletes find only
        // records inside it.
        m_set = m_table.CreateRecordSet(m_options.where, nullptr);
        if (!m_set)
            return Fail("table \"" + m_table.GetName() + "\" made no record set", true);
        if (!m_set->GetQueryError().empty())
            return Fail("bad where clause \"" + m_options.where + "\": " + m_set->GetQueryError());
        // The transaction begins before the first edit; if it cannot begin, nothing is changed.
        if (m_options.transaction && !m_set->BeginTransaction())
            return Fail("table \"" + m_table.GetName() + "\" cannot start a transaction", true);
        for (const DsInfoEdit& edit : m_options.edits) {
            if (Apply(edit))
                continue;
            // CancelUpdate discards the add or edit that was open when the edit failed; without
            // --transaction, edits written before it stay written.
            m_set->CancelUpdate();
            if (m_options.transaction) {
                const bool rolledBack = m_set->RollBackTransaction();
                m_err << "dsinfo: "
                      << (rolledBack ? "rolled back: no change was made"
                                     : "the rollback failed too; the server drops changes that "
                                       "were not committed")
                      << "\n";
            }
            return kFailure;
        }
        if (m_options.transaction) {
            // The commit comes only after every edit succeeded.
            if (!m_set->CommitTransaction())
                return Fail("the commit failed", true);
            m_out << "committed\n";
        }
        return 0;
    }

  private:
    // withDetails is passed only for refusals by the data source, not for bad input, so the
    // callback adds the source's error only where one can exist.
    int Fail(const std::string& message, bool withDetails = false) {
        m_err << "dsinfo: " << message << "\n";
        if (withDetails)
            m_reportDetails();
        return kFailure;
    }

    // Makes the record whose FeatureId is `id` the current one.
    bool FindRecord(long id) {
        // Walks from the first record and stops at the first whose key integer equals id; an empty
        // set or an absent id answers false.
        for (bool more = m_set->MoveFirst(); more && !m_set->IsEOF(); more = m_set->MoveNext()) {
            if (m_set->GetKeyValue().GetInteger() == id)
                return true;
        }
        return false;
    }

    bool SetValues(const DsInfoEdit& edit) {
        // A name is matched ignoring case but set under the field's own name; with no text (from
        // --null) the default-constructed value is what gets set.
        for (const auto& [name, text] : edit.values) {
            const std::vector<ETableField>& fields = m_table.GetFields();
            const auto field = std::find_if(
                fields.begin(), fields.end(),
                [&](const ETableField& f) { return EqualsIgnoreCase(f.m_name, name); });
            if (field == fields.end())
                return Fail("table \"" + m_table.GetName() + "\" has no field \"" + name + "\""),
                       false;
            EDBValue value;
            if (text && !ValueForField(*field, *text, value))
                return Fail("\"" + *text + "\" is no value for field \"" + field->m_name + "\""),
                       false;
            if (!m_set->SetValue(field->m_name, value))
                return Fail("field \"" + field->m_name + "\" cannot be set", true), false;
        }
        // The shape is set after the values and only when --shape was given; ShapeFromText fills
        // error with its reason for refusing.
        if (edit.shape.empty())
            return true;
        std::string error;
        std::unique_ptr<EShape> shape = ShapeFromText(edit.shape, error);
        if (!shape)
            return Fail("bad shape \"" + edit.shape + "\": " + error), false;
        if (!m_set->SetShape(*shape))
            return Fail("the shape cannot be set", true), false;
        return true;
    }

    bool Apply(const DsInfoEdit& edit) {
        const std::string record = "record " + std::to_string(edit.id);
        // Inserts need no current record; updates and deletes must first find theirs.
        if (edit.kind != DsInfoEdit::kInsert && !FindRecord(edit.id))
            return Fail("table \"" + m_table.GetName() + "\" has no record with FeatureId " +
                        std::to_string(edit.id)),
                   false;
        switch (edit.kind) {
            case DsInfoEdit::kDelete:
                if (!m_set->DeleteRecord())
                    return Fail("cannot delete " + record, true), false;
                m_out << "deleted " << record << "\n";
                // A delete is finished here and skips SetValues and UpdateRecord.
                return true;
            case DsInfoEdit::kInsert:
                if (!m_set->AddNewRecord())
                    return Fail("cannot add a record to table \"" + m_table.GetName() + "\"", true),
                           false;
                break;
            case DsInfoEdit::kUpdate:
                if (!m_set->EditRecord())
                    return Fail("cannot edit " + record, true), false;
                break;
        }
        if (!SetValues(edit))
            return false;
        // The values and shape take effect only when UpdateRecord writes the added or edited
        // record.
        if (!m_set->UpdateRecord())
            return Fail("cannot write " +
                            (edit.kind == DsInfoEdit::kInsert ? "the new record" : record),
                        true),
                   false;
        if (edit.kind == DsInfoEdit::kUpdate) {
            m_out << "updated " << record << "\n";
        } else {
            // Some data sources cannot tell the id of a record they added.
            const long id = m_set->GetKeyValue().GetInteger();
            // An id of 0 or less is taken as unknown, and the line then names no id.
            m_out << (id > 0 ? "inserted record " + std::to_string(id) : "inserted a record")
                  << "\n";
        }
        return true;
    }

    ETable& m_table;
    const DsInfoOptions& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    // A reference to the caller's function, valid because EditRun lives only inside RunEdits.
    const std::function<void()>& m_reportDetails;
    std::unique_ptr<ERecordSet> m_set;
};

}  // namespace

int RunEdits(ETable& table, const DsInfoOptions& options, std::ostream& out, std::ostream& err,
             const std::function<void()>& reportDetails) {
    return EditRun(table, options, out, err, reportDetails).Run();
}
