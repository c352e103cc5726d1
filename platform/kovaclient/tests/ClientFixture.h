// A session on the test server and small helpers for streams.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kovaclient/KovaClient.h"
#include "platform/kovaclient/tests/TestServer.h"

namespace kovatest {

// A query construct over the given tables.
class Construct {
  public:
    Construct(const std::vector<std::string>& tables, const char* where = nullptr);
    ~Construct() { KV_sql_construct_free(construct_); }
    Construct(const Construct&) = delete;
    Construct& operator=(const Construct&) = delete;
    const KV_SQL_CONSTRUCT* get() const { return construct_; }

  private:
    KV_SQL_CONSTRUCT* construct_ = nullptr;
};

class ClientTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a query and answers its stream, executed (or null with the code in lastCode).
    KV_STREAM query(const std::vector<std::string>& columns, const Construct& construct);
    // The integers of column 1 of every row, in order; the fetch that ended is in lastCode.
    std::vector<int32_t> firstColumn(KV_STREAM stream);
    // Narrows a queried stream to the rows whose `column` of `table` meets `shape` by
    // `method` (or does not, with truth 0).
    static int32_t constrain(KV_STREAM stream, const char* table, const char* column,
                             KV_SHAPE shape, int32_t method, int32_t truth = 1);

    KV_CONNECTION connection = nullptr;
    int32_t lastCode = 0;
    std::string lastMessage;  // the database's message of a failed query
};

}  // namespace kovatest
