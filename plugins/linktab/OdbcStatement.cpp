#include "plugins/linktab/OdbcStatement.h"

bool OdbcStatement::Allocate(SQLHDBC connection) {
    Drop();
    if (connection == SQL_NULL_HDBC)
        return false;
    if (SQLAllocStmt(connection, &m_handle) != SQL_SUCCESS) {
        m_handle = SQL_NULL_HSTMT;
        return false;
    }
    return true;
}

void OdbcStatement::Drop() {
    if (m_handle == SQL_NULL_HSTMT)
        return;
    // psqlODBC leaks the description of a prepared, never executed statement
    // unless its cursor is closed before the drop.
    SQLFreeStmt(m_handle, SQL_CLOSE);
    SQLFreeStmt(m_handle, SQL_DROP);
    m_handle = SQL_NULL_HSTMT;
}
