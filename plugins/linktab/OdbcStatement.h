// An ODBC statement handle that is dropped (SQLFreeStmt SQL_DROP) when it
// goes out of scope or is replaced.
#pragma once

#include <sql.h>

class OdbcStatement {
  public:
    OdbcStatement() = default;
    // Allocates a statement on `connection`; IsValid() tells whether it worked.
    explicit OdbcStatement(SQLHDBC connection) { Allocate(connection); }
    ~OdbcStatement() { Drop(); }
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Drops any statement held, then allocates a new one; true on SQL_SUCCESS.
    bool Allocate(SQLHDBC connection);
    void Drop();

    bool IsValid() const { return m_handle != SQL_NULL_HSTMT; }
    SQLHSTMT Get() const { return m_handle; }

  private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};
