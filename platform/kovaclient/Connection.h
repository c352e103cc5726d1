// The connection object behind KV_CONNECTION and the one way statements reach the server.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/kovaclient/KovaClient.h"

namespace kova {

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// One statement parameter: text, or bytes sent in binary (shapes as bytea).
struct Param {
    std::string value;
    bool isNull = false;
    bool binary = false;
};

}  // namespace kova

struct KV_Connection {
    PGconn* pg = nullptr;
    KV_ERROR error{};
    bool userTransaction = false;
    // A transaction we began so that cursors can stream; committed when the last cursor
    // closes or an edit outside a user transaction must become durable.
    bool implicitTransaction = false;
    int openCursors = 0;
    unsigned cursorSerial = 0;
};

namespace kova {

// Runs one statement. Inside a transaction it runs under a savepoint, so a failing
// statement does not spoil the transaction for the statements and cursors around it.
// Failures fill `error` and answer its code.
int32_t execute(KV_Connection& connection, KV_ERROR& error, const std::string& sql,
                const std::vector<Param>& params, bool binaryResult, Result& result);

// As execute, without a savepoint: for FETCH and the transaction statements.
int32_t executeBare(KV_Connection& connection, KV_ERROR& error, const std::string& sql,
                    const std::vector<Param>& params, bool binaryResult, Result& result);

// A cursor was declared or closed: keeps the implicit transaction in step.
int32_t beginCursorTransaction(KV_Connection& connection, KV_ERROR& error);
void endCursor(KV_Connection& connection, KV_ERROR& error);

// After an edit that succeeded outside a user transaction: make it durable now.
int32_t commitImplicitTransaction(KV_Connection& connection, KV_ERROR& error);

}  // namespace kova
