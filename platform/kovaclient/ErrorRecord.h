// Filling the extended error record and mapping server SQLSTATEs to the library's codes.
#pragma once

#include <libpq-fe.h>

#include <string_view>

#include "platform/kovaclient/KovaClient.h"

namespace kova {

// The library's code for a five-character SQLSTATE (KV_FAILURE when none fits).
int32_t codeForSqlState(std::string_view sqlstate);

// PostgreSQL's own integer form of a SQLSTATE: six bits per character.
int32_t packSqlState(std::string_view sqlstate);

// Sets the record to `code` with the library's message for it, and the database's
// SQLSTATE and message when `result` carries them. Answers code.
int32_t setError(KV_ERROR& error, int32_t code, const PGresult* result = nullptr);

// As setError, with the database's message given as text (connection failures).
int32_t setErrorText(KV_ERROR& error, int32_t code, std::string_view sqlMessage);

// Copies text into a fixed buffer, always terminated; false when it was cut.
bool copyText(char* target, size_t size, std::string_view text);

void clearError(KV_ERROR& error);

}  // namespace kova
