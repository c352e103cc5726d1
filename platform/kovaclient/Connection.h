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

// One statement of a round trip and, once it has been sent, its result.
struct Command {
    explicit Command(std::string text = {}, std::vector<Param> parameters = {}, bool binary = false)
        : sql(std::move(text)), params(std::move(parameters)), binaryResult(binary) {}

    std::string sql;
    std::vector<Param> params;
    bool binaryResult = false;
    // Set for a statement that runs often and costs more to plan than to run: the
    // session prepares it once under this name and then only executes it.
    std::string preparedName;
    Result result;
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
    unsigned long roundTrips = 0;       // exchanges with the server so far
    std::vector<std::string> prepared;  // names of the statements this session has prepared
};

namespace kova {

// Runs one statement. Inside a transaction it runs under a savepoint, so a failing
// statement does not spoil the transaction for the statements and cursors around it.
// Failures fill `error` and answer its code.
int32_t execute(KV_Connection& connection, KV_ERROR& error, const std::string& sql,
                const std::vector<Param>& params, bool binaryResult, Result& result);

// As execute, for several statements sent in one round trip under one savepoint; the
// server skips those after the first that fails, whose code is answered.
int32_t executeAll(KV_Connection& connection, KV_ERROR& error, std::vector<Command>& commands);

// As execute, without a savepoint: for FETCH and the transaction statements.
int32_t executeBare(KV_Connection& connection, KV_ERROR& error, const std::string& sql,
                    const std::vector<Param>& params, bool binaryResult, Result& result);

// The code of a statement's result; a failure fills `error`.
int32_t resultCode(KV_Connection& connection, KV_ERROR& error, const Result& result);

// Declares a cursor, beginning our own transaction when none is open. A transaction
// begun here holds nothing else, so `firstRows` (a FETCH) goes in the same round trip
// and its result is left in it, unchecked, for the first read; otherwise it is not sent.
int32_t declareCursor(KV_Connection& connection, KV_ERROR& error, Command& declare,
                      Command& firstRows);

// Closes a cursor and, with the last one, ends our transaction, in one round trip. The
// cursor is gone either way, so failures are not reported.
void closeServerCursor(KV_Connection& connection, const std::string& cursor);

// After an edit that succeeded outside a user transaction: make it durable now.
int32_t commitImplicitTransaction(KV_Connection& connection, KV_ERROR& error);

}  // namespace kova
