// The slot-save record of the variable store.
#include <gtest/gtest.h>

#include "resources/memory_bytes.h"
#include "resources/serializer.h"
#include "script/velmora_variables.h"

namespace velmora {
namespace {

// Writes the store through a fresh serializer and calls Finish before flattening; as GoldenBytes
// checks, the flattened bytes then end with the root record and an offset to it.
Bytes Saved(const CVelmoraVariables& store, bool untagged = false) {
    CSerializer writer;
    writer.SetUntagged(untagged);
    store.Serialize(writer);
    writer.Finish();
    return BytesOf(writer.GetStream()->Flatten());
}

// The reader must use the same tagged or untagged mode the bytes were written in, which is why
// every caller passes the same flag to Saved and Load.
void Load(CVelmoraVariables& store, const Bytes& data, bool untagged = false) {
    CSerializer reader;
    reader.SetUntagged(untagged);
    reader.Begin(MemoryOf(data), false);
    store.Deserialize(reader);
}

// Looks only in the store's own table: values held in local scopes are not in GetTable and never
// count here.
bool Has(CVelmoraVariables& store, const char* name) {
    return store.GetTable().count(name) != 0;
}

TEST(CVelmoraVariablesRecord, GoldenBytes) {
    CVelmoraVariables store;
    store.AddQuoteChar('\'');
    store.SetString("a", "1");
    store.SetInt("g.x", 1);  // saved elsewhere
    // Only "a" is expected in the content; the "g.x" name is left out of this record.
    const Bytes data = Saved(store);
    const Bytes content = {
        1, 0, 0, 0, '\'',                                // field 1: one quote character
        1, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, '1',   // field 2: one pair
        0, 0, 0, 0,                                      // field 3: no scopes
    };
    // Worked count: the content is 5 + 14 + 4 = 23 bytes, so the whole stream must be 23 + 12 + 24
    // + 4 = 63 bytes.
    ASSERT_EQ(data.size(), content.size() + 12 + 3 * 8 + 4);  // root record with three fields, offset
    EXPECT_EQ(Bytes(data.begin(), data.begin() + content.size()), content);
    // The offset is stored with its low byte first, as the counts in the content are, so for a
    // 23-byte content the last byte must be 23.
    EXPECT_EQ(static_cast<size_t>(data[data.size() - 4]), content.size());  // the index starts after the content
}

TEST(CVelmoraVariablesRecord, RoundTripRestoresTheSlotPart) {
    // Each round trip runs once tagged and once untagged, with Saved and Load both given the same
    // mode.
    for (const bool untagged : {false, true}) {
        SCOPED_TRACE(untagged ? "untagged" : "tagged");
        CVelmoraVariables saved;
        saved.AddQuoteChar('\'');
        saved.AddQuoteChar('"');
        saved.SetInt("x", 5);
        saved.SetString("y", "text");
        saved.SetInt("t.tmp", 1);
        saved.SetInt("g.a", 1);
        saved.SetInt("s.b", 1);
        saved.PushLocalScope();
        saved.GetLocalScope()->SetString("outer", "1");
        saved.PushLocalScope();
        saved.GetLocalScope()->SetInt("inner", 2);
        saved.GetLocalScope()->SetInt("t.inner", 3);

        // Before the load, the target holds a plain name, a "t." name, a "g." and an "s." name,
        // and a scope, so the test can show which of them the load replaces and which it keeps.
        CVelmoraVariables loaded;
        loaded.SetInt("z", 1);  // the play-through's variables are replaced
        loaded.SetInt("t.old", 1);
        loaded.SetInt("g.keep", 1);
        loaded.SetInt("s.keep", 1);
        loaded.PushLocalScope();
        loaded.GetLocalScope()->SetInt("stale", 1);
        // The flag is cleared first so the check below proves that loading does not set it.
        loaded.ClearGlobalChanged();
        Load(loaded, Saved(saved, untagged), untagged);

        EXPECT_EQ(loaded.GetTable().size(), 4u);  // x, y, g.keep, s.keep
        ASSERT_TRUE(Has(loaded, "x"));
        EXPECT_TRUE(loaded.Find("x")->IsString());  // integers come back as text
        // Text that holds a number still reads back as that integer.
        EXPECT_EQ(loaded.GetTable().at("x").GetInt(), 5);
        EXPECT_EQ(loaded.GetTable().at("y").GetString(), "text");
        EXPECT_TRUE(Has(loaded, "g.keep") && Has(loaded, "s.keep"));
        EXPECT_FALSE(loaded.IsGlobalChanged());
        ASSERT_EQ(loaded.GetLocalScopeCount(), 2u);
        EXPECT_EQ(loaded.GetString("inner"), "2");
        // A "t." name inside a saved scope is not restored, just as "t.tmp" in the table is not.
        EXPECT_EQ(loaded.Find("t.inner"), nullptr);
        EXPECT_EQ(loaded.Find("stale"), nullptr);
        // Popping the inner scope makes the outer one innermost again, and only the innermost is
        // searched.
        loaded.PopLocalScope();
        EXPECT_EQ(loaded.GetString("outer"), "1");
        EXPECT_EQ(loaded.Evaluate("\"a\"+'b'"), "ab");  // both quote characters came back
    }
}

// A macro called as [show g.x=local] reads its own "g.x" inside: the
// player's own save keeps that name in the scope; one from elsewhere may not
// hide the global variable with it.
TEST(CVelmoraVariablesRecord, ScopesKeepGlobalAndSystemNamesOnlyForThePlayersOwnSaves) {
    for (const bool untagged : {false, true}) {
        // Four runs: tagged or untagged, each with the player's own save and with one from
        // elsewhere.
        for (const bool own : {true, false}) {
            SCOPED_TRACE(std::string(untagged ? "untagged" : "tagged") + (own ? ", own" : ", from elsewhere"));
            CVelmoraVariables saved;
            saved.PushLocalScope();
            CVelmoraVariables& scope = *saved.GetLocalScope();
            scope.SetString("g.x", "local");
            scope.SetString("s.y", "local");
            scope.SetString("t.z", "temporary");
            const Bytes data = Saved(saved, untagged);

            CVelmoraVariables loaded;
            loaded.SetString("g.x", "global");
            CSerializer reader;
            reader.SetUntagged(untagged);
            reader.Begin(MemoryOf(data), false);
            loaded.Read(reader, own);
            ASSERT_EQ(loaded.GetLocalScopeCount(), 1u);
            // With an own save the scope keeps "g.x" = "local", which hides the table's "global";
            // otherwise the name is dropped from the scope and the table's value shows.
            EXPECT_EQ(loaded.GetString("g.x"), own ? "local" : "global");
            EXPECT_EQ(loaded.GetLocalScope()->Find("s.y") != nullptr, own);
            EXPECT_EQ(loaded.Find("t.z"), nullptr);  // temporaries are never saved
            // Either way, the table's own "g.x" is untouched by the load.
            EXPECT_EQ(loaded.GetTable().at("g.x").GetString(), "global");
        }
    }
}

TEST(CVelmoraVariablesRecord, AbsentFieldsKeepQuotesButStillClearTemporariesAndScopes) {
    CSerializer empty;
    // Finishing a serializer that wrote nothing gives a record with none of the three fields.
    empty.Finish();
    const Bytes data = BytesOf(empty.GetStream()->Flatten());
    CVelmoraVariables store;
    store.AddQuoteChar('\'');
    store.SetInt("x", 1);
    store.SetInt("g.x", 1);
    store.PushLocalScope();
    Load(store, data);
    // The quote character set before the load still works, because an absent quote field leaves
    // the quote characters as they were.
    EXPECT_EQ(store.Evaluate("'q'"), "q");
    EXPECT_FALSE(Has(store, "x"));
    EXPECT_TRUE(Has(store, "g.x"));
    EXPECT_EQ(store.GetLocalScope(), nullptr);
}

// Counts that the data cannot hold must neither loop nor allocate.
TEST(CVelmoraVariablesRecord, CraftedCountsAreBoundedByTheData) {
    const Bytes kRecords[] = {
        {0xFF, 0xFF, 0xFF, 0xFF},                                          // quote characters
        {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},                              // variables
        {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},                  // scopes
        {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},  // nested scopes
    };
    // Each crafted record must load and finish; the store keeps at most one scope, and that scope
    // holds no nested scope, whatever count the data claims.
    for (const Bytes& record : kRecords) {
        CVelmoraVariables store;
        Load(store, record, true);
        EXPECT_LE(store.GetLocalScopeCount(), 1u);
        if (CVelmoraVariables* scope = store.GetLocalScope()) {
            EXPECT_EQ(scope->GetLocalScopeCount(), 0u);
        }
    }
}

}  // namespace
}  // namespace velmora
