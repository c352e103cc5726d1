// The ODBC table on both drivers: opening, fields, key look-ups with the row
// cache, statistics and indexes, and the failures a caller can meet.
#include <gtest/gtest.h>

#include "plugins/linktab/tests/LinkTabFixture.h"

using namespace linktab_test;

namespace {

// Open, OpenWithKey, Run and driver() come from LinkTabTest.
class SqlTableTest : public LinkTabTest {};
// Every TEST_P below runs once for each driver, and driver() tells a run which one it is on.
LINKTAB_ON_BOTH_DRIVERS(SqlTableTest);

// An open existing table is editable with modifiable indexes, yet refuses Create with no fields
// and UpdateIndices, and both drivers quote identifiers with a double quote.
TEST_P(SqlTableTest, OpensWithFieldsTypesAndDriverFacts) {
    std::unique_ptr<SqlTable> table = Open("parcels");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->IsOpen());
    EXPECT_TRUE(table->Exists());
    EXPECT_TRUE(table->CanEdit());
    EXPECT_TRUE(table->CanModifyIndex());
    EXPECT_FALSE(table->Create({}));
    EXPECT_FALSE(table->UpdateIndices());
    EXPECT_EQ(table->GetIdentifierQuote(), "\"");

    struct Expected {
        const char* name;
        EFieldTypeEnum type;
    };
    // The parcels columns in the order GetFields must list them; both text columns come back as
    // eFieldTypeVarText.
    const Expected expected[] = {
        {"name", eFieldTypeVarText},       {"area", eFieldTypeDouble},  {"lots", eFieldTypeInteger},
        {"grade", eFieldTypeSmallInteger}, {"note", eFieldTypeVarText}, {"flag", eFieldTypeBoolean},
    };
    std::vector<ETableField> fields = table->GetFields();
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].m_name, expected[i].name);
        // The streamed name shows which column carries the wrong type.
        EXPECT_EQ(fields[i].m_type, expected[i].type) << expected[i].name;
    }
    // With no date or binary column the cache keeps its default size; compare
    // DateAndBinaryFieldsSwitchTheCacheOff, where it drops to 0.
    EXPECT_EQ(table->GetCacheSize(), EAttributeTable::DefaultCacheSize);
    // Neither driver reports the extended grammar and API level 2, so neither
    // is asked for the primary key; neither reports a table cardinality.
    EXPECT_LT(table->GetSqlConformance(), 2);
    EXPECT_LT(table->GetApiConformance(), 2);
    // With no key field yet, QueryValue fails until SetKeyField names one, as
    // QueryValueNeedsAKeyField shows.
    EXPECT_EQ(table->GetKeyField(), "");
    EXPECT_EQ(table->GetNumRecords(), -1);
}

TEST_P(SqlTableTest, FailedOpensAnswerNullAndTheNextTableStillConnects) {
    struct Case {
        const char* what;
        std::string table, variant, user, password;
        bool postgresOnly;
    };
    // The variant picks the data source, so "missing" names one that does not exist; the
    // wrong-password case runs on PostgreSQL only.
    const Case cases[] = {
        {"missing table", "no_such_table", "", "", "", false},
        {"missing data source", "parcels", "missing", "", "", false},
        {"wrong password", "parcels", "", TestSources::kReaderUser, "wrong", true},
    };
    for (const Case& c : cases) {
        if (c.postgresOnly && driver() != Driver::PostgreSQL)
            continue;
        // Every failure answers a null table rather than a half-open one.
        EXPECT_FALSE(Open(c.table, c.variant, c.user, c.password)) << c.what;
    }
    if (driver() == Driver::PostgreSQL) {
        // The right reader password opens the same table, so the case above failed on its password
        // alone.
        EXPECT_TRUE(Open("parcels", "", TestSources::kReaderUser, TestSources::kReaderPassword));
    }
    // A plain open after all the failures shows none of them left the connection unusable.
    EXPECT_TRUE(Open("parcels"));
}

TEST_P(SqlTableTest, QueryValueNeedsAKeyField) {
    std::unique_ptr<SqlTable> table = Open("parcels");
    ASSERT_TRUE(table);
    EDBValue value = EDBValue::Integer(99);
    // Without a key field the look-up fails before touching value. With a key, a failed look-up
    // nulls value instead, as KeyWithoutRecordCachesNothing shows.
    EXPECT_FALSE(table->QueryValue("area", EDBValue::String("A"), value));
    EXPECT_EQ(value, EDBValue::Integer(99)) << "left untouched";
    // A name that is not a field is refused, and the table still has no key.
    EXPECT_FALSE(table->SetKeyField("nothing"));
    ASSERT_TRUE(table->SetKeyField("name"));
    ASSERT_TRUE(table->QueryValue("area", EDBValue::String("A"), value));
    // Row A's area is 10.5.
    EXPECT_DOUBLE_EQ(value.GetReal(), 10.5);
}

TEST_P(SqlTableTest, QueryValueReadsEachFieldTypeByKey) {
    std::unique_ptr<SqlTable> table = OpenWithKey("parcels", "name");
    ASSERT_TRUE(table);
    EDBValue value;
    // Field names match in any case; the double keeps all its digits and prints the same digits as
    // text.
    ASSERT_TRUE(table->QueryValue("AREA", EDBValue::String("D"), value)) << "any case";
    EXPECT_EQ(value.GetKind(), EDBValue::kReal);
    EXPECT_EQ(value.GetReal(), 1234567.89) << "every digit of a double column";
    EXPECT_EQ(value.GetString(), "1234567.89");
    ASSERT_TRUE(table->QueryValue("lots", EDBValue::String("D"), value));
    // Both integer columns, lots and grade, come back as EDBValue::Integer.
    EXPECT_EQ(value, EDBValue::Integer(4));
    ASSERT_TRUE(table->QueryValue("grade", EDBValue::String("B"), value));
    EXPECT_EQ(value, EDBValue::Integer(2));
    ASSERT_TRUE(table->QueryValue("note", EDBValue::String("B"), value));
    EXPECT_EQ(value, EDBValue::String("beta"));
    ASSERT_TRUE(table->QueryValue("flag", EDBValue::String("LONG"), value));
    // A NULL column is a successful look-up that yields a null value.
    EXPECT_TRUE(value.IsNull());
    // An unknown field fails and nulls value.
    EXPECT_FALSE(table->QueryValue("missing", EDBValue::String("B"), value));
    EXPECT_TRUE(value.IsNull());
    // GetValue answers the value, or null when no row has the key.
    EXPECT_EQ(table->GetValue("lots", EDBValue::String("C")), EDBValue::Integer(3));
    EXPECT_TRUE(table->GetValue("lots", EDBValue::String("nobody")).IsNull());
}

TEST_P(SqlTableTest, BooleanIsHandedOutDirectlyAndCachedAsItsNumber) {
    std::unique_ptr<SqlTable> table = OpenWithKey("parcels", "name");
    ASSERT_TRUE(table);
    EDBValue value;
    ASSERT_TRUE(table->QueryValue("flag", EDBValue::String("A"), value));
    // The first look-up reads the row from the database and hands the boolean out as it is.
    EXPECT_EQ(value, EDBValue::Boolean(true));
    ASSERT_TRUE(table->QueryValue("flag", EDBValue::String("A"), value));
    // The second is served from the cache, which stored the flag as the number 1.
    EXPECT_EQ(value, EDBValue::Integer(1));

    // With a cache size of 0 every look-up goes to the database, so both passes see the Boolean
    // form.
    table->SetCacheSize(0);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(table->QueryValue("flag", EDBValue::String("B"), value));
        EXPECT_EQ(value, EDBValue::Boolean(false)) << "without a cache, pass " << pass;
    }
}

TEST_P(SqlTableTest, KeyTextCannotChangeTheStatement) {
    std::unique_ptr<SqlTable> table = OpenWithKey("parcels", "name");
    ASSERT_TRUE(table);
    EDBValue value;
    ASSERT_TRUE(table->QueryValue("lots", EDBValue::String("O'Brien"), value));
    // O'Brien's quote is doubled inside the literal, so the key matches its row with lots 5.
    EXPECT_EQ(value, EDBValue::Integer(5));
    // Each text would change the statement if spliced in bare. Quoted, they are plain keys that no
    // row has, so each look-up fails and nulls value.
    for (const char* hostile : {"x' OR '1'='1", "A'; DROP TABLE parcels; --", "'", "''"}) {
        EXPECT_FALSE(table->QueryValue("lots", EDBValue::String(hostile), value)) << hostile;
        EXPECT_TRUE(value.IsNull());
    }
    // The table still exists and row B still reads, so nothing above dropped or changed it.
    EXPECT_TRUE(table->Exists());
    ASSERT_TRUE(table->QueryValue("lots", EDBValue::String("B"), value));
    EXPECT_EQ(value, EDBValue::Integer(2));

    std::unique_ptr<SqlTable> byNumber = OpenWithKey("parcels", "lots");
    ASSERT_TRUE(byNumber);
    // A number key is written as a bare number and finds O'Brien by lots 5.
    ASSERT_TRUE(byNumber->QueryValue("name", EDBValue::Integer(5), value));
    EXPECT_EQ(value, EDBValue::String("O'Brien"));
}

TEST_P(SqlTableTest, KeyWithoutRecordCachesNothing) {
    std::unique_ptr<SqlTable> table = OpenWithKey("parcels", "name");
    ASSERT_TRUE(table);
    EDBValue value = EDBValue::Integer(7);
    // A failed look-up nulls the value it was given, and nothing is stored for the missing key.
    EXPECT_FALSE(table->QueryValue("lots", EDBValue::String("E"), value));
    EXPECT_TRUE(value.IsNull());
    // Had the miss been cached, this row added behind the table's back would stay unseen.
    Run({"INSERT INTO parcels (name, lots) VALUES ('E', 42)"});
    ASSERT_TRUE(table->QueryValue("lots", EDBValue::String("E"), value));
    EXPECT_EQ(value, EDBValue::Integer(42));
}

// Changes made behind the table's back show which rows it answers from its cache.
TEST_P(SqlTableTest, CacheOfThreeKeepsTheTwoYoungestRows) {
    std::unique_ptr<SqlTable> table = OpenWithKey("parcels", "name");
    ASSERT_TRUE(table);
    // A capacity of 3 holds two rows, so after A, B and C only B and C remain; A, the oldest, is
    // pushed out.
    table->SetCacheSize(3);
    EDBValue value;
    for (const char* key : {"A", "B", "C"})
        ASSERT_TRUE(table->QueryValue("lots", EDBValue::String(key), value)) << key;
    // Cached rows keep their old lots, so B and C answer 2 and 3, while A is read afresh as 101.
    Run({"UPDATE parcels SET lots = lots + 100"});
    for (auto [key, lots] : {std::pair{"B", 2}, {"C", 3}, {"B", 2}, {"A", 101}}) {
        ASSERT_TRUE(table->QueryValue("lots", EDBValue::String(key), value)) << key;
        EXPECT_EQ(value, EDBValue::Integer(lots)) << key;
    }
    // A entered the cache again and pushed B, the oldest, out.
    ASSERT_TRUE(table->QueryValue("lots", EDBValue::String("B"), value));
    // B is read from the database and shows the update; adding it pushes C, now the oldest, out in
    // turn.
    EXPECT_EQ(value, EDBValue::Integer(102));

    table->ClearCache();
    // After ClearCache, C comes from the database with its updated lots, 103.
    ASSERT_TRUE(table->QueryValue("lots", EDBValue::String("C"), value));
    EXPECT_EQ(value, EDBValue::Integer(103));
}

TEST_P(SqlTableTest, ChangingTheKeyFieldForgetsCachedRows) {
    // With grade = 7 - lots, the key 3 means row C by lots but row D by grade.
    Run({"UPDATE parcels SET grade = 7 - lots"});
    std::unique_ptr<SqlTable> table = OpenWithKey("parcels", "lots");
    ASSERT_TRUE(table);
    EDBValue value;
    ASSERT_TRUE(table->QueryValue("name", EDBValue::Integer(3), value));
    EXPECT_EQ(value, EDBValue::String("C"));
    ASSERT_TRUE(table->SetKeyField("grade"));
    ASSERT_TRUE(table->QueryValue("name", EDBValue::Integer(3), value));
    // D, not the C cached under key 3, shows that SetKeyField dropped the cached rows.
    EXPECT_EQ(value, EDBValue::String("D"));
}

TEST_P(SqlTableTest, DateAndBinaryFieldsSwitchTheCacheOff) {
    for (const char* name : {"events", "blobs"}) {
        std::unique_ptr<SqlTable> table = OpenWithKey(name, "id");
        ASSERT_TRUE(table) << name;
        // A date or binary column sets the cache size to 0, and SetCacheSize cannot raise it.
        EXPECT_EQ(table->GetCacheSize(), 0) << name;
        table->SetCacheSize(50);
        EXPECT_EQ(table->GetCacheSize(), 0) << name;
        // Field 1 is the date or binary column, as the checks after the loop confirm.
        std::string other = table->GetFields().at(1).m_name;
        EDBValue value = EDBValue::Integer(5);
        // Reading that column by QueryValue fails and nulls value, while the same row's id reads
        // normally.
        EXPECT_FALSE(table->QueryValue(other, EDBValue::Integer(1), value)) << name;
        EXPECT_TRUE(value.IsNull()) << name;
        ASSERT_TRUE(table->QueryValue("id", EDBValue::Integer(1), value)) << name;
        EXPECT_EQ(value, EDBValue::Integer(1)) << name;
    }
    std::unique_ptr<SqlTable> events = Open("events");
    EXPECT_EQ(events->GetFields().at(1).m_type, eFieldTypeDate);
    std::unique_ptr<SqlTable> blobs = Open("blobs");
    EXPECT_EQ(blobs->GetFields().at(1).m_type, eFieldTypeBinary);
}

TEST_P(SqlTableTest, LongTextIsCutTo1023Characters) {
    std::unique_ptr<SqlTable> table = OpenWithKey("parcels", "name");
    ASSERT_TRUE(table);
    // Through the cache and straight from the database alike, the LONG row's note comes back as
    // 1023 'x' characters.
    for (int cacheSize : {100, 0}) {
        table->SetCacheSize(cacheSize);
        EDBValue value;
        ASSERT_TRUE(table->QueryValue("note", EDBValue::String("LONG"), value));
        EXPECT_EQ(value.GetString(), std::string(1023, 'x')) << "cache " << cacheSize;
    }
}

TEST_P(SqlTableTest, UniqueIndexesAreReportedAndBuilt) {
    std::unique_ptr<SqlTable> table = Open("parcels");
    ASSERT_TRUE(table);
    // The primary key counts as indexed, and the field name matches in any case.
    EXPECT_TRUE(table->IsFieldIndexed("NAME")) << "the primary key";
    EXPECT_FALSE(table->IsFieldIndexed("lots"));
    EXPECT_TRUE(table->BuildIndex("lots", true));
    EXPECT_TRUE(table->IsFieldIndexed("lots"));
    // A non-unique index is built, but IsFieldIndexed reports only unique ones.
    EXPECT_TRUE(table->BuildIndex("grade", false));
    EXPECT_FALSE(table->IsFieldIndexed("grade")) << "not unique";
    // Building an index on an unknown field fails.
    EXPECT_FALSE(table->BuildIndex("no_such_field", true));
}

TEST_P(SqlTableTest, OpenCountsPairWithCloses) {
    std::unique_ptr<SqlTable> table = OpenWithKey("parcels", "name");
    ASSERT_TRUE(table);
    // The table opens once for OpenWithKey; this second Open raises the count to 2, so one Close
    // leaves it open.
    EXPECT_TRUE(table->Open());
    table->Close();
    EXPECT_TRUE(table->IsOpen()) << "one opening is left";
    EDBValue value;
    EXPECT_TRUE(table->QueryValue("lots", EDBValue::String("A"), value));
    // Opening in another mode adds one more opening and reads the six fields again.
    EXPECT_TRUE(table->OpenWithMode(1)) << "another mode reloads the fields";
    EXPECT_EQ(table->GetFields().size(), 6u);
    table->Close();
    // Two Closes bring the count back to 0; the table is shut, and look-ups fail.
    table->Close();
    EXPECT_FALSE(table->IsOpen());
    EXPECT_FALSE(table->QueryValue("lots", EDBValue::String("A"), value));
    EXPECT_EQ(table->GetFields().size(), 6u) << "the fields stay until the next load";
    // A Close at 0 does not push the count below zero, so one Open below opens the table again.
    table->Close();
    EXPECT_FALSE(table->IsOpen());
    EXPECT_TRUE(table->Open());
    EXPECT_TRUE(table->QueryValue("lots", EDBValue::String("A"), value));
}

// Only the PostgreSQL driver can describe a source as read-only.
TEST_P(SqlTableTest, ReadOnlySourceRefusesEditing) {
    if (driver() != Driver::PostgreSQL)
        GTEST_SKIP() << "the SQLite driver has no read-only data sources";
    std::unique_ptr<SqlTable> table = Open("parcels", "readonly");
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->CanEdit());
    EXPECT_FALSE(table->CanModifyIndex());
    // A record set made from the read-only table cannot update either.
    std::unique_ptr<ERecordSet> rows = table->CreateRecordSet("", nullptr);
    EXPECT_FALSE(rows->CanUpdate());
    EXPECT_FALSE(rows->CapabilityQuery1());
}

}  // namespace

// Table, key and field names with a blank and a quote are quoted in every
// statement, the quote doubled inside them; a name is never read as SQL.
TEST_P(SqlTableTest, NamesWithBlanksAndQuotesAreQuotedEverywhere) {
    const std::string tableName = "land \"parcels\" 2";
    const std::string keyField = "lot key";
    const std::string valueField = "say \"hi\"";
    // The statements spell the names with their quotes doubled, the form the table must produce
    // for itself.
    Run({"DROP TABLE IF EXISTS \"land \"\"parcels\"\" 2\"",
         "CREATE TABLE \"land \"\"parcels\"\" 2\" (\"lot key\" VARCHAR(10) PRIMARY KEY, "
         "\"say \"\"hi\"\"\" INTEGER)",
         "INSERT INTO \"land \"\"parcels\"\" 2\" VALUES ('A', 7)",
         "INSERT INTO \"land \"\"parcels\"\" 2\" VALUES ('B', 8)"});

    // Reading the fields already needs the quoted table name.
    std::unique_ptr<SqlTable> table = Open(tableName);
    ASSERT_TRUE(table) << "the fields are read";
    ASSERT_EQ(table->GetFields().size(), 2u);
    EXPECT_EQ(table->GetFields()[1].m_name, valueField);

    // The key field has a blank, and the value field has quotes, so the key look-up quotes both.
    ASSERT_TRUE(table->SetKeyField(keyField));
    EDBValue value;
    ASSERT_TRUE(table->QueryValue(valueField, EDBValue::String("A"), value)) << "key look-up";
    EXPECT_EQ(value, EDBValue::Integer(7));

    // The record set builds a statement of its own, and FindKey moves it to row B by its key.
    std::unique_ptr<ERecordSet> rows = table->CreateRecordSet("", nullptr);
    ASSERT_TRUE(rows->IsOpen()) << "the record set's own query";
    EXPECT_EQ(rows->GetFieldValue(valueField), EDBValue::Integer(7));
    ASSERT_TRUE(rows->FindKey(EDBValue::String("B")));
    EXPECT_EQ(rows->GetFieldValue(valueField), EDBValue::Integer(8));

    EXPECT_FALSE(table->IsFieldIndexed(valueField));
    // Building the index names the quoted field too.
    EXPECT_TRUE(table->BuildIndex(valueField, true));
    EXPECT_TRUE(table->IsFieldIndexed(valueField));

    // Bare, this name would be a query of its own over the parcels.
    EXPECT_FALSE(Open("parcels WHERE 1 = 0"));
}
