// The framework's fuzz targets, callable from the libFuzzer entry points and
// from the corpus regression test.
#pragma once

#include <cstddef>
#include <cstdint>

// Parses the input as a where clause and evaluates it against a record.
int FuzzSqlQuery(const std::uint8_t* data, std::size_t size);
// Opens the input as a spatial index file pair and searches it. The input is
// a little-endian 32-bit length, that many bytes of the bin file, and the
// entry file.
int FuzzBinIndex(const std::uint8_t* data, std::size_t size);
