/*
 * Reads a prepared SELECT statement's rows in batches, copying every column of each row into a
 * record and remembering when the rows ran out.
 */
#include "platform/projectdb/RecordCursor.h"

#include "platform/projectdb/Statement.h"

namespace tractview::projectdb {

RecordCursor::RecordCursor(std::unique_ptr<Statement> statement)
    : statement_(std::move(statement)), fieldNames_(statement_->columnNames()) {}

RecordCursor::~RecordCursor() = default;
RecordCursor::RecordCursor(RecordCursor&&) noexcept = default;
RecordCursor& RecordCursor::operator=(RecordCursor&&) noexcept = default;

std::vector<std::vector<Value>> RecordCursor::fetch(std::size_t count) {
    std::vector<std::vector<Value>> records;
    const int columns = static_cast<int>(fieldNames_.size());
    while (!atEnd_ && records.size() < count) {
        if (!statement_->step()) {
            // Once set, later fetches return no records without stepping again.
            atEnd_ = true;
            break;
        }
        std::vector<Value>& record = records.emplace_back();
        record.reserve(fieldNames_.size());
        for (int i = 0; i < columns; ++i) {
            record.push_back(statement_->column(i));
        }
    }
    return records;
}

}  // namespace tractview::projectdb
