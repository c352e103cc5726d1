/*
 * libFuzzer entry that hands each input straight to FuzzSqlQuery.
 */
#include "fuzz/framework/FrameworkFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzSqlQuery(data, size);
}
