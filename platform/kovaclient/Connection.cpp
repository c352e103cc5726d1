// Connections, transactions, the release record and the instance configuration.
#include "platform/kovaclient/Connection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/SqlText.h"

namespace kova {
namespace {

// libpq keyword lists built from host and instance (and, for a session, the rest).
struct ConnectParams {
    // Parallel lists: keys[i] pairs with values[i], as libpq reads them.
    std::vector<std::string> keys, values;

    void add(const char* key, std::string value) {
        keys.emplace_back(key);
        values.push_back(std::move(value));
    }
    // The pointers borrow from keys and values, so no entry may be added while they are in use,
    // and the ConnectParams must outlive them.
    std::vector<const char*> keyPointers() const { return pointers(keys); }
    std::vector<const char*> valuePointers() const { return pointers(values); }

  private:
    // Appends the null pointer libpq needs to end the list, so three keys give four pointers.
    static std::vector<const char*> pointers(const std::vector<std::string>& texts) {
        std::vector<const char*> out;
        for (const auto& t : texts) {
            out.push_back(t.c_str());
        }
        out.push_back(nullptr);
        return out;
    }
};

// Accepts one to five ASCII digits only, so "5432" becomes a port while "5432x" or "123456" is
// taken as a service name; the cast to unsigned char keeps std::isdigit defined for bytes above
// 127.
bool allDigits(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Host: empty for libpq's default, a folder for a unix socket, else a host name.
// Instance: digits name a port, any other text a service of pg_service.conf.
ConnectParams serverParams(const char* host, const char* instance) {
    // A null or empty host or instance adds nothing, leaving libpq to its environment and
    // defaults; connect_timeout (seconds) is added on every call.
    ConnectParams p;
    if (host != nullptr && *host != '\0') {
        p.add("host", host);
    }
    if (instance != nullptr && *instance != '\0') {
        if (allDigits(instance)) {
            p.add("port", instance);
        } else {
            p.add("service", instance);
        }
    }
    p.add("connect_timeout", "15");
    return p;
}

// The pointer vectors are temporaries that live until the end of the full expression, which covers
// the call; expand_dbname 0 keeps values from being read as connection strings.
PGPing ping(const ConnectParams& params) {
    return PQpingParams(params.keyPointers().data(), params.valuePointers().data(), 0);
}

int32_t runCommands(KV_Connection& c, KV_ERROR& error, const std::vector<Command*>& commands);

// No savepoint and no retry. `result` receives the statement's result even when rc reports a
// failure.
int32_t runStatement(KV_Connection& c, KV_ERROR& error, const std::string& sql,
                     const std::vector<Param>& params, bool binaryResult, Result& result) {
    Command command{sql, params, binaryResult};
    int32_t rc = runCommands(c, error, {&command});
    if (rc == KV_SUCCESS) {
        // runCommands answers only a failed exchange; the statement's own status is checked here.
        rc = resultCode(c, error, command.result);
    }
    result = std::move(command.result);
    return rc;
}

int32_t runPlain(KV_Connection& c, KV_ERROR& error, const char* sql) {
    Result ignored;
    return runStatement(c, error, sql, {}, false, ignored);
}

// Our implicit transaction went wrong (a fetch failed): its cursors are gone anyway.
void dropSpoiledImplicitTransaction(KV_Connection& c) {
    // PQTRANS_INERROR means a statement in our transaction failed, so none of its cursors can be
    // used; the rollback returns the session to idle and its errors are discarded.
    if (c.implicitTransaction && PQtransactionStatus(c.pg) == PQTRANS_INERROR) {
        KV_ERROR ignored{};
        runPlain(c, ignored, "ROLLBACK");
        c.implicitTransaction = false;
    }
}

void endCursor(KV_Connection& c) {
    // Clamped at zero, so an extra call never drives the count negative.
    c.openCursors = std::max(0, c.openCursors - 1);
    if (c.openCursors == 0 && c.implicitTransaction) {
        // When the last cursor ends, our transaction ends too: committed normally, rolled back
        // when it is in error. Errors from either are discarded.
        const bool spoiled = PQtransactionStatus(c.pg) == PQTRANS_INERROR;
        KV_ERROR ignored{};
        runPlain(c, ignored, spoiled ? "ROLLBACK" : "COMMIT");
        c.implicitTransaction = false;
    }
}

// Linear search over the names recorded after each confirmed preparation.
bool isPrepared(const KV_Connection& c, const std::string& name) {
    return std::find(c.prepared.begin(), c.prepared.end(), name) != c.prepared.end();
}

// One command as it goes out: a named one the session has not prepared yet is prepared
// first, in the same round trip.
struct Outgoing {
    Command* command;
    bool preparing;
};

// Returns false at the first call libpq refuses. A preparing command queues two messages (prepare,
// then execute), so it yields two results to read back.
bool send(PGconn* pg, const Outgoing& out) {
    const Command& command = *out.command;
    const int count = static_cast<int>(command.params.size());
    if (out.preparing &&
        PQsendPrepare(pg, command.preparedName.c_str(), command.sql.c_str(), count, nullptr) != 1) {
        return false;
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& p : command.params) {
        // A null parameter goes as a null pointer; text values rely on std::string data being
        // null-terminated.
        values.push_back(p.isNull ? nullptr : p.value.data());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    const int binary = command.binaryResult ? 1 : 0;
    // An empty preparedName sends the SQL itself, unnamed, with its parameters inline.
    if (command.preparedName.empty()) {
        return PQsendQueryParams(pg, command.sql.c_str(), count, nullptr, values.data(),
                                 lengths.data(), formats.data(), binary) == 1;
    }
    return PQsendQueryPrepared(pg, command.preparedName.c_str(), count, values.data(),
                               lengths.data(), formats.data(), binary) == 1;
}

// A statement's results end with a null; the first is the one kept.
Result receive(PGconn* pg) {
    // Drains every result up to the terminating null so the next statement's results start clean;
    // any result after the first is freed.
    Result first;
    while (PGresult* r = PQgetResult(pg)) {
        if (!first) {
            first.reset(r);
        } else {
            PQclear(r);
        }
    }
    return first;
}

// A failed preparation stands for the statement, which the server then skipped.
void receive(KV_Connection& c, const Outgoing& out) {
    // The second receive drains the execution the server skipped after the failed preparation,
    // keeping later results aligned with their commands.
    Command& command = *out.command;
    if (out.preparing) {
        Result prepared = receive(c.pg);
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            receive(c.pg);
            command.result = std::move(prepared);
            return;
        }
        // Recorded only after the server confirmed the preparation.
        c.prepared.push_back(command.preparedName);
    }
    command.result = receive(c.pg);
}

// Reads up to the pipeline's synchronisation point. Two nulls in a row mean nothing
// more will come (a broken session).
void receiveSync(PGconn* pg) {
    // Counts consecutive nulls; any real result resets the count. A session that is no longer OK
    // also ends the loop.
    int nulls = 0;
    while (nulls < 2 && PQstatus(pg) == CONNECTION_OK) {
        PGresult* r = PQgetResult(pg);
        if (r == nullptr) {
            ++nulls;
            continue;
        }
        nulls = 0;
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) {
            return;
        }
    }
}

// Sends the commands in one round trip (several through libpq's pipeline mode) and
// keeps each one's result. Answers only a failure of the exchange itself; the caller
// checks the results in order (after a failure the server skips the rest, answering
// PGRES_PIPELINE_ABORTED).
int32_t runCommands(KV_Connection& c, KV_ERROR& error, const std::vector<Command*>& commands) {
    if (c.pg == nullptr || PQstatus(c.pg) != CONNECTION_OK) {
        return setError(error, KV_CONNECTION_LOST);
    }
    // Counted before anything is sent, so a failed exchange is counted too.
    ++c.roundTrips;
    for (Command* command : commands) {
        // Cleared first, so a command that is never received carries no result from an earlier
        // run.
        command->result.reset();
    }
    std::vector<Outgoing> outgoing;
    std::vector<std::string> preparing;
    // A name goes into `preparing` once, even when several commands in the trip share it; only the
    // first prepares, and the later ones execute what that first one prepared earlier in the same
    // pipeline.
    for (Command* command : commands) {
        const std::string& name = command->preparedName;
        const bool prepare = !name.empty() && !isPrepared(c, name) &&
                             std::find(preparing.begin(), preparing.end(), name) == preparing.end();
        if (prepare) {
            preparing.push_back(name);
        }
        outgoing.push_back(Outgoing{command, prepare});
    }
    // Example: one unnamed command gives 1 + 0 = 1, sent without a pipeline; one command still to
    // prepare gives 1 + 1 = 2, which needs the pipeline because prepare and execute are separate
    // messages.
    const bool pipeline = commands.size() + preparing.size() > 1;
    if (pipeline && PQenterPipelineMode(c.pg) != 1) {
        return setErrorText(error, KV_FAILURE, PQerrorMessage(c.pg));
    }
    size_t sent = 0;
    // Stops at the first refused send; `sent` counts the commands queued.
    while (sent < outgoing.size() && send(c.pg, outgoing[sent])) {
        ++sent;
    }
    // Captured now, before reading results could replace libpq's message.
    const std::string sendFailure = sent < outgoing.size() ? PQerrorMessage(c.pg) : "";
    // Only commands that were sent are received, so unsent ones keep a null result. In pipeline
    // mode nothing is read unless the sync point went out; outside it, the single command is read
    // only when its send succeeded.
    if (pipeline ? PQpipelineSync(c.pg) == 1 : sent == 1) {
        for (size_t i = 0; i < sent; ++i) {
            receive(c, outgoing[i]);
        }
        if (pipeline) {
            receiveSync(c.pg);
        }
    }
    if (pipeline) {
        PQexitPipelineMode(c.pg);
    }
    if (sent < outgoing.size()) {
        // A broken session is reported as KV_CONNECTION_LOST, other send failures as KV_FAILURE,
        // both with the message saved before the reads.
        const int32_t code = PQstatus(c.pg) == CONNECTION_BAD ? KV_CONNECTION_LOST : KV_FAILURE;
        return setErrorText(error, code, sendFailure);
    }
    return KV_SUCCESS;
}

}  // namespace

// A missing result counts as a fatal error. The session's state is checked before the SQLSTATE is
// mapped, so a failure on a broken session answers KV_CONNECTION_LOST, keeping the server's error
// record when there is one.
int32_t resultCode(KV_Connection& c, KV_ERROR& error, const Result& result) {
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return KV_SUCCESS;
    }
    if (PQstatus(c.pg) == CONNECTION_BAD) {
        if (result && PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) != nullptr) {
            return setError(error, KV_CONNECTION_LOST, result.get());
        }
        return setErrorText(error, KV_CONNECTION_LOST, PQerrorMessage(c.pg));
    }
    if (!result) {
        return setErrorText(error, KV_FAILURE, PQerrorMessage(c.pg));
    }
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    // A failure without a SQLSTATE is mapped from the empty text.
    return setError(error, codeForSqlState(state ? state : ""), result.get());
}

int32_t executeBare(KV_Connection& c, KV_ERROR& error, const std::string& sql,
                    const std::vector<Param>& params, bool binaryResult, Result& result) {
    return runStatement(c, error, sql, params, binaryResult, result);
}

namespace {

// The trip is SAVEPOINT, the commands, RELEASE when a transaction is open, else the commands
// alone. Example: two commands inside a transaction make four statements in one round trip.
int32_t executeOnce(KV_Connection& c, KV_ERROR& error, std::vector<Command>& commands) {
    if (c.pg != nullptr) {
        dropSpoiledImplicitTransaction(c);
    }
    // Read after a spoiled implicit transaction was rolled back, so that session now counts as
    // idle.
    const bool inTransaction = c.pg != nullptr && PQtransactionStatus(c.pg) == PQTRANS_INTRANS;
    Command savepoint{"SAVEPOINT kv_statement"}, release{"RELEASE SAVEPOINT kv_statement"};
    std::vector<Command*> trip;
    if (inTransaction) {
        trip.push_back(&savepoint);
    }
    for (auto& command : commands) {
        trip.push_back(&command);
    }
    if (inTransaction) {
        trip.push_back(&release);
    }
    int32_t rc = runCommands(c, error, trip);
    if (rc == KV_SUCCESS && inTransaction) {
        // A failed savepoint means the server skipped the commands, so its error is the one
        // answered.
        rc = resultCode(c, error, savepoint.result);
    }
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // Only the first failure is answered; the server aborted the commands after it.
    for (const auto& command : commands) {
        rc = resultCode(c, error, command.result);
        if (rc != KV_SUCCESS) {
            break;
        }
    }
    if (rc != KV_SUCCESS && inTransaction && PQstatus(c.pg) == CONNECTION_OK) {
        // The release was skipped with the rest: undo the failed statement, then release.
        Command rollback{"ROLLBACK TO SAVEPOINT kv_statement"};
        KV_ERROR ignored{};
        // Errors here are discarded and the statement's own rc is answered; after the rollback the
        // transaction can go on.
        runCommands(c, ignored, {&rollback, &release});
    }
    return rc;
}

// A statement prepared earlier that the server no longer knows (the caller's own SQL
// can deallocate it) is forgotten, to be prepared again.
bool forgetVanishedStatements(KV_Connection& c, const std::vector<Command>& commands) {
    // The server answers SQLSTATE 26000 when a named prepared statement does not exist.
    bool vanished = false;
    for (const auto& command : commands) {
        const char* state =
            command.result ? PQresultErrorField(command.result.get(), PG_DIAG_SQLSTATE) : nullptr;
        if (!command.preparedName.empty() && state != nullptr &&
            std::string_view(state) == "26000") {
            std::erase(c.prepared, command.preparedName);
            vanished = true;
        }
    }
    return vanished;
}

}  // namespace

// Retries once, and only when a prepared name vanished; the retry prepares again because those
// names were erased. The first attempt's error is held apart and copied out only when no retry
// runs.
int32_t executeAll(KV_Connection& c, KV_ERROR& error, std::vector<Command>& commands) {
    KV_ERROR first{};
    int32_t rc = executeOnce(c, first, commands);
    if (rc != KV_SUCCESS && forgetVanishedStatements(c, commands)) {
        return executeOnce(c, error, commands);
    }
    if (rc != KV_SUCCESS) {
        error = first;
    }
    return rc;
}

int32_t execute(KV_Connection& c, KV_ERROR& error, const std::string& sql,
                const std::vector<Param>& params, bool binaryResult, Result& result) {
    // executeAll takes a vector, so the single statement is wrapped in one.
    std::vector<Command> one(1);
    one[0] = Command{sql, params, binaryResult};
    const int32_t rc = executeAll(c, error, one);
    result = std::move(one[0].result);
    return rc;
}

int32_t declareCursor(KV_Connection& c, KV_ERROR& error, Command& declare, Command& firstRows) {
    // Reset so that a result is present only when the FETCH actually went with the declaration.
    firstRows.result.reset();
    if (c.pg != nullptr) {
        dropSpoiledImplicitTransaction(c);
    }
    if (c.pg == nullptr || PQstatus(c.pg) != CONNECTION_OK ||
        PQtransactionStatus(c.pg) != PQTRANS_IDLE) {
        // Inside a transaction the declaration runs under a savepoint like any statement.
        ++c.openCursors;
        std::vector<Command> one(1);
        one[0] = std::move(declare);
        const int32_t rc = executeAll(c, error, one);
        declare = std::move(one[0]);
        if (rc != KV_SUCCESS) {
            endCursor(c);
        }
        return rc;
    }
    Command begin{"BEGIN"};
    // BEGIN, DECLARE and FETCH travel in one pipelined round trip.
    int32_t rc = runCommands(c, error, {&begin, &declare, &firstRows});
    if (rc == KV_SUCCESS) {
        rc = resultCode(c, error, begin.result);
    }
    if (rc != KV_SUCCESS) {
        // BEGIN failed, so the server ran nothing after it.
        firstRows.result.reset();
        return rc;
    }
    // Flag and count are set before the declaration is checked, so endCursor below can roll back
    // the transaction begun here.
    c.implicitTransaction = true;
    ++c.openCursors;
    rc = resultCode(c, error, declare.result);
    if (rc != KV_SUCCESS) {
        // After a failed DECLARE the FETCH was skipped, so its result is dropped.
        firstRows.result.reset();
        endCursor(c);  // rolls back the transaction begun for it
    }
    return rc;
}

// With no usable session, or a transaction in error, endCursor only adjusts the count and, for the
// last cursor, ends our transaction.
void closeServerCursor(KV_Connection& c, const std::string& cursor) {
    if (c.pg == nullptr || PQstatus(c.pg) != CONNECTION_OK ||
        PQtransactionStatus(c.pg) == PQTRANS_INERROR) {
        endCursor(c);  // nothing to close on the server
        return;
    }
    c.openCursors = std::max(0, c.openCursors - 1);
    // Only the last cursor of our implicit transaction commits it, in the same trip as the CLOSE;
    // the flag is cleared before sending because the transaction ends either way.
    const bool last = c.openCursors == 0 && c.implicitTransaction;
    Command close{"CLOSE " + cursor}, commit{"COMMIT"};
    std::vector<Command*> trip{&close};
    if (last) {
        trip.push_back(&commit);
        c.implicitTransaction = false;
    }
    KV_ERROR ignored{};
    runCommands(c, ignored, trip);
    if (last && PQtransactionStatus(c.pg) == PQTRANS_INERROR) {
        runPlain(c, ignored, "ROLLBACK");  // the close failed, so the commit was skipped
    }
}

// Does nothing inside a user transaction, whose COMMIT belongs to the user, or when none of ours
// is open. The flag is cleared first, so a failed COMMIT is not tried again.
int32_t commitImplicitTransaction(KV_Connection& c, KV_ERROR& error) {
    if (!c.implicitTransaction || c.userTransaction) {
        return KV_SUCCESS;
    }
    c.implicitTransaction = false;
    return runPlain(c, error, "COMMIT");
}

}  // namespace kova

using namespace kova;

extern "C" {

// The error record is optional; when it is null a local scratch record takes the failure. Only
// connection and user are required.
int32_t KV_connection_create(const char* host, const char* instance, const char* database,
                             const char* user, const char* password, KV_ERROR* error,
                             KV_CONNECTION* connection) {
    KV_ERROR scratch{};
    KV_ERROR& record = error != nullptr ? *error : scratch;
    clearError(record);
    if (connection == nullptr || user == nullptr) {
        return setError(record, KV_INVALID_POINTER);
    }
    *connection = nullptr;
    ConnectParams params = serverParams(host, instance);
    // Copied before database, user and password are added, so the ping after a failed login probes
    // the server alone.
    const ConnectParams server = params;
    if (database != nullptr && *database != '\0') {
        params.add("dbname", database);
    }
    params.add("user", user);
    if (password != nullptr && *password != '\0') {
        params.add("password", password);
    }
    params.add("application_name", "kovaclient");
    params.add("client_encoding", "UTF8");

    PGconn* pg = PQconnectdbParams(params.keyPointers().data(), params.valuePointers().data(), 0);
    if (pg == nullptr) {
        return setError(record, KV_NO_MEMORY);
    }
    // The message is copied before PQfinish frees the connection that owns it. A ping then tells
    // an unreachable server (no response or reject) from bad parameters (no attempt) and from a
    // refused session (ok).
    if (PQstatus(pg) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(pg);
        PQfinish(pg);
        int32_t code = KV_LOGIN_REFUSED;
        switch (ping(server)) {
            case PQPING_NO_RESPONSE:
            case PQPING_REJECT:
                code = KV_SERVER_UNREACHABLE;
                break;
            case PQPING_NO_ATTEMPT:
                code = KV_INVALID_ARGUMENT;
                break;
            case PQPING_OK:
                // The server answers, so it refused the session itself: an unknown
                // database or a refused login (libpq gives no SQLSTATE for these).
                if (database != nullptr && message.find(std::string("database \"") + database +
                                                        "\" does not exist") != std::string::npos) {
                    code = KV_DATABASE_UNKNOWN;
                }
                break;
        }
        return setErrorText(record, code, message);
    }
    // A library keeps the server's notices off the program's standard error.
    PQsetNoticeProcessor(
        pg, [](void*, const char*) {}, nullptr);
    // From here the caller owns the object; KV_connection_free ends the session and deletes it.
    auto* c = new KV_Connection;
    c->pg = pg;
    // The where-clause guard reads backslashes in plain strings as text, as the
    // standard does; a server whose default differs would read them as escapes.
    if (!usesStandardStrings(pg)) {
        KV_ERROR ignored{};
        // The SET's own error is ignored; the setting is read again instead.
        runPlain(*c, ignored, "SET standard_conforming_strings = on");
        if (!usesStandardStrings(pg)) {
            // Frees both the libpq session and the connection object, since *connection was never
            // set.
            KV_connection_free(c);
            return setErrorText(record, KV_FAILURE,
                                "The session cannot use standard conforming strings");
        }
    }
    *connection = c;
    return KV_SUCCESS;
}

void KV_connection_free(KV_CONNECTION connection) {
    // Null is accepted and does nothing.
    if (connection == nullptr) {
        return;
    }
    // Closing the session rolls back whatever transaction is still open.
    PQfinish(connection->pg);
    delete connection;
}

// Copies the connection's last error record into the caller's record.
int32_t KV_connection_get_ext_error(KV_CONNECTION connection, KV_ERROR* error) {
    if (connection == nullptr || error == nullptr) {
        return KV_INVALID_POINTER;
    }
    *error = connection->error;
    return KV_SUCCESS;
}

int32_t KV_connection_get_release(KV_CONNECTION connection, KV_RELEASE* release) {
    if (connection == nullptr || release == nullptr) {
        return KV_INVALID_POINTER;
    }
    *release = KV_RELEASE{};
#if KOVACLIENT_RELEASE >= 80
    release->major = 8;
#else
    release->major = 3;
    release->bug = 2;
#endif
    release->server_version = PQserverVersion(connection->pg);
    // snprintf truncates to the buffer, and copyText fits the result into description.
    char text[KV_RELEASE_DESCRIPTION_LEN];
    std::snprintf(text, sizeof text, "kovaclient %d.%d.%d on PostgreSQL %d.%d", release->major,
                  release->minor, release->bug, release->server_version / 10000,
                  release->server_version % 10000);
    copyText(release->description, sizeof release->description, text);
    return KV_SUCCESS;
}

// Errors go to the connection's own record. An implicit transaction is committed first so that
// BEGIN opens a new one; userTransaction is set only when both steps succeed.
int32_t KV_connection_start_transaction(KV_CONNECTION connection) {
    if (connection == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_ERROR& error = connection->error;
    if (connection->userTransaction) {
        return setError(error, KV_TRANSACTION_STATE);
    }
    // Open cursors live on (they are declared WITH HOLD) across the commit of ours.
    int32_t rc = commitImplicitTransaction(*connection, error);
    if (rc == KV_SUCCESS) {
        rc = runPlain(*connection, error, "BEGIN");
    }
    connection->userTransaction = rc == KV_SUCCESS;
    return rc;
}

int32_t KV_connection_commit_transaction(KV_CONNECTION connection) {
    if (connection == nullptr) {
        return KV_INVALID_POINTER;
    }
    if (!connection->userTransaction) {
        return setError(connection->error, KV_TRANSACTION_STATE);
    }
    // Cleared before the COMMIT, so even a failed commit leaves no user transaction on record.
    connection->userTransaction = false;
    return runPlain(*connection, connection->error, "COMMIT");
}

int32_t KV_connection_rollback_transaction(KV_CONNECTION connection) {
    if (connection == nullptr) {
        return KV_INVALID_POINTER;
    }
    if (!connection->userTransaction) {
        return setError(connection->error, KV_TRANSACTION_STATE);
    }
    // As with commit, the flag is cleared whether or not the ROLLBACK succeeds.
    connection->userTransaction = false;
    return runPlain(*connection, connection->error, "ROLLBACK");
}

// Only pings, with no login. A server that rejects connections still answers success with
// accepting left 0; database_kind is set only when the server responded.
int32_t KV_instance_configuration(const char* host, const char* instance,
                                  KV_INSTANCE_CONFIG* config) {
    if (config == nullptr) {
        return KV_INVALID_POINTER;
    }
    *config = KV_INSTANCE_CONFIG{};
    switch (ping(serverParams(host, instance))) {
        case PQPING_OK:
            config->accepting = 1;
            break;
        case PQPING_REJECT:
            break;
        case PQPING_NO_RESPONSE:
            return KV_SERVER_UNREACHABLE;
        case PQPING_NO_ATTEMPT:
            return KV_INVALID_ARGUMENT;
    }
    config->database_kind = KV_DBMS_POSTGRESQL;
    return KV_SUCCESS;
}

}  // extern "C"
