/*
 * Builds the test tables and the helpers that open them through the plug-in. SetUp skips a test
 * whose driver source is unavailable; otherwise it drops and recreates parcels, events and blobs
 * through Run, taking the column types and literals that differ between databases from the
 * driver's Dialect. Open goes through the plug-in's exported factory as a host would, and
 * OpenWithKey adds SetKeyField on top of it. BlobByte and BlobHex describe the same bytes, so the
 * hex inserted here and the bytes a test reads back can be compared position by position.
 */
#include "plugins/linktab/tests/LinkTabFixture.h"

#include "plugins/framework/Factory.h"

extern "C" Factory* DllLoadFactory();

namespace linktab_test {

// A formula rather than stored data, so a test can check any byte on its own: position 0 gives 3,
// and position 37 gives (259 + 3) % 256 = 6.
unsigned char BlobByte(std::size_t at) {
    return static_cast<unsigned char>((at * 7 + 3) % 256);
}

std::string BlobHex() {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Two hex digits per byte, high four bits first, so 3000 bytes become 6000 characters; the
    // byte 3 becomes "03".
    for (std::size_t i = 0; i < kBlobLength; ++i) {
        hex += digits[BlobByte(i) >> 4];
        hex += digits[BlobByte(i) & 15];
    }
    return hex;
}

std::string ParamName(const testing::TestParamInfo<Driver>& info) {
    return DriverName(info.param);
}

void LinkTabTest::SetUp() {
    // For PostgreSQL, the first call to Unavailable starts the server and makes the database, so
    // only tests on that driver pay for it.
    if (!sources().Unavailable(driver()).empty())
        GTEST_SKIP() << sources().Unavailable(driver());
    const Dialect& d = sources().DialectOf(driver());
    std::string row = "INSERT INTO parcels VALUES ";
    // The tables are dropped first so every test starts from the same six parcel rows, whatever an
    // earlier test changed. The doubled quote in 'O''Brien' stores one quote, and the LONG row has
    // a NULL flag.
    Run({"DROP TABLE IF EXISTS parcels", "DROP TABLE IF EXISTS events",
         "DROP TABLE IF EXISTS blobs",
         std::string("CREATE TABLE parcels (name VARCHAR(40) PRIMARY KEY, area ") + d.doubleType +
             ", lots INTEGER, grade SMALLINT, note VARCHAR(2000), flag " + d.bitType + ")",
         row + "('A', 10.5, 1, 1, 'alpha', " + d.trueLiteral + ")",
         row + "('B', 20.25, 2, 2, 'beta', " + d.falseLiteral + ")",
         row + "('C', 30, 3, 3, 'gamma', " + d.trueLiteral + ")",
         row + "('D', 1234567.89, 4, 4, 'delta', " + d.falseLiteral + ")",
         row + "('O''Brien', 50.5, 5, 5, 'quote', " + d.trueLiteral + ")",
         row + "('LONG', 1, 6, 6, '" + std::string(kLongNoteLength, 'x') + "', NULL)",
         "CREATE TABLE events (id INTEGER PRIMARY KEY, day DATE)",
         "INSERT INTO events VALUES (1, '2024-01-31')",
         std::string("CREATE TABLE blobs (id INTEGER PRIMARY KEY, data ") + d.binaryType + ")",
         "INSERT INTO blobs VALUES (1, " + d.BinaryLiteral(BlobHex()) + ")",
         "INSERT INTO blobs VALUES (2, NULL)"});
    // Lets the reader role made by TestSources read parcels, for tests that connect as that user.
    if (driver() == Driver::PostgreSQL)
        Run({std::string("GRANT SELECT ON parcels TO ") + TestSources::kReaderUser});
}

void LinkTabTest::Run(const std::vector<std::string>& statements) const {
    std::string error;
    // An ASSERT inside this void helper only returns from Run, so SetUp goes on after a failure;
    // derived fixtures check HasFatalFailure.
    ASSERT_TRUE(sources().Run(sources().Dsn(driver()), statements, error)) << error;
}

std::unique_ptr<SqlTable> LinkTabTest::Open(const std::string& table, const std::string& variant,
                                            const std::string& user,
                                            const std::string& password) const {
    // The factory is owned here and destroyed on return; the table it opened is handed to the
    // caller.
    std::unique_ptr<Factory> factory(DllLoadFactory());
    auto* tables = dynamic_cast<EAttributeTableFactory*>(factory.get());
    if (!tables)
        return nullptr;
    std::unique_ptr<ETable> opened = tables->OpenAttributeTable(
        user, password, sources().Dsn(driver(), variant), table, nullptr);
    // A table of any other class gives null rather than a wrong static_cast.
    if (!opened || !opened->IsKindOf(&SqlTable::classSqlTable))
        return nullptr;
    return std::unique_ptr<SqlTable>(static_cast<SqlTable*>(opened.release()));
}

std::unique_ptr<SqlTable> LinkTabTest::OpenWithKey(const std::string& table,
                                                   const std::string& key) const {
    std::unique_ptr<SqlTable> opened = Open(table);
    // A key field the table refuses gives null, so tests need only check the pointer.
    if (opened && !opened->SetKeyField(key))
        return nullptr;
    return opened;
}

}  // namespace linktab_test
