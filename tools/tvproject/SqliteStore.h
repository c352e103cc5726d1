// A read-write connection to a project database, for the tool that builds and
// changes projects (the viewer's own connection only answers SELECT texts).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace tractview::tvproject {

// A value bound to or read from a statement; monostate is null.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

std::string sqlText(const SqlValue& value);  // empty for null
bool isNull(const SqlValue& value);
std::int64_t sqlInteger(const SqlValue& value);  // 0 for null or text that is no number

// Double quotes around a name, doubled inside: safe for any table or column name.
std::string quoteName(const std::string& name);

class SqliteStore {
  public:
    enum class Mode { OpenExisting, CreateNew, ReadOnly };
    // Throws ProjectError naming the file when it cannot be opened (or, for
    // CreateNew, when it already exists).
    SqliteStore(const std::filesystem::path& file, Mode mode);
    ~SqliteStore();

    const std::filesystem::path& file() const { return file_; }

    // Runs one statement with `?` parameters; throws ProjectError with the
    // engine's message.
    void execute(const std::string& sql, const SqlRow& parameters = {});
    std::vector<SqlRow> query(const std::string& sql, const SqlRow& parameters = {});
    // The first column of the first row; null when there is no row.
    SqlValue scalar(const std::string& sql, const SqlRow& parameters = {});
    // Column names of a query's result, or of a table with "SELECT * FROM t".
    std::vector<std::string> columnNames(const std::string& sql);
    bool hasTable(const std::string& name);

    // One change of the project: everything between begin and commit, or nothing.
    class Transaction {
      public:
        explicit Transaction(SqliteStore& store);
        ~Transaction();  // rolls back unless committed
        void commit();

      private:
        SqliteStore& store_;
        bool done_ = false;
    };

  private:
    struct Closer {
        void operator()(sqlite3* connection) const;
    };
    std::unique_ptr<sqlite3, Closer> connection_;
    std::filesystem::path file_;
};

}  // namespace tractview::tvproject
