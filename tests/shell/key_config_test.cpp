// Key actions over injected input codes, the default bindings, Alt+Enter and the saved record.
#include "shell/velmora_key_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "resources/serializer.h"
#include "shell/input_base.h"

namespace velmora {
namespace {

// An input whose codes are pressed by injection, one frame per Update.
class KeyConfigTest : public ::testing::Test {
protected:
    void Press(std::initializer_list<int> codes) {
        for (int code = 0; code < CInputBase::kKeyCount; ++code) m_input.ResetKey(code);
        m_input.Update(0);
        for (int code : codes) m_input.DispatchKey(code, true);
        m_input.Update(0);
    }
    // The actions 0..16 that answer true to IsActionClicked.
    std::vector<int32_t> ClickedActions(CVelmoraKeyConfig& config) {
        std::vector<int32_t> actions;
        for (int32_t action = 0; action <= 16; ++action)
            if (config.IsActionClicked(action)) actions.push_back(action);
        return actions;
    }

    CInputBase m_input;
};

TEST_F(KeyConfigTest, DefaultBindings) {
    CVelmoraKeyConfig config(&m_input);
    const struct { int code; std::vector<int32_t> actions; } kCases[] = {
        {1, {0, 4, 10, 13}},                   // left button: not action 11
        {2, {1, 2, 4, 6, 10, 11, 13}},
        {13, {0, 4, 10, 13}},
        {16, {4, 10, 11, 12, 13}},
        {17, {4, 10, 11, 13, 14}},
        {27, {1, 2, 4, 6, 10, 11, 13}},
        {32, {3, 4, 10, 11, 13}},
        {38, {4, 5, 7, 10, 11, 13}},
        {40, {4, 8, 10, 11, 13}},
        {65, {4, 9, 10, 11, 13}},
        {136, {4, 5, 7, 10, 11, 13}},
        {137, {0, 4, 8, 10, 13}},
        {138, {0, 4, 10, 13}},
        {139, {1, 2, 4, 6, 10, 11, 13}},
        {140, {4, 10, 11, 13, 14}},
        {143, {4, 9, 10, 11, 13}},
        {151, {4, 5, 7, 10, 11, 13}},
        {152, {4, 10, 11, 12, 13}},
        {153, {4, 8, 10, 11, 13}},
        {154, {3, 4, 10, 11, 13}},
        {'B', {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        Press({c.code});
        EXPECT_EQ(ClickedActions(config), c.actions);
    }
    Press({17});
    EXPECT_TRUE(config.IsActionDown(CVelmoraKeyConfig::kControlSkip));
    Press({140});
    EXPECT_TRUE(config.IsActionDown(CVelmoraKeyConfig::kControlSkip));
    Press({16});
    EXPECT_FALSE(config.IsActionDown(CVelmoraKeyConfig::kControlSkip));
}

TEST_F(KeyConfigTest, EnterWithAltHeldActsOnNothing) {
    CVelmoraKeyConfig config(&m_input);
    Press({18, 13});
    EXPECT_EQ(ClickedActions(config), std::vector<int32_t>{});
    Press({18, 1});  // a left click with Alt held still acts
    EXPECT_EQ(ClickedActions(config), (std::vector<int32_t>{0, 4, 10, 13}));
    Press({18, 13, 1});  // with Enter clicked under Alt, an action bound to Enter does not act even for the button
    EXPECT_FALSE(config.IsActionClicked(0));
}

TEST_F(KeyConfigTest, RebindingReplacesAnActionsCodes) {
    CVelmoraKeyConfig config(&m_input);
    config.ClearBinding(0);  // the "keyconfig" tag with role 0 and keys "1,136"
    config.AddBinding(0, 1);
    config.AddBinding(0, 136);
    config.AddBinding(0, 1);  // once is enough
    const struct { int code; bool acts; } kCases[] = {{1, true}, {136, true}, {13, false}, {137, false}, {138, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        Press({c.code});
        EXPECT_EQ(config.IsActionClicked(0), c.acts);
    }

    config.ClearBinding(3);
    for (int code : {32, 154, 1, 136}) {
        Press({code});
        EXPECT_FALSE(config.IsActionClicked(3)) << code;
    }
    Press({1});
    EXPECT_FALSE(config.IsActionClicked(99));  // never bound
    EXPECT_FALSE(config.IsActionDown(-5));
}

TEST_F(KeyConfigTest, WithoutAnInputNothingActs) {
    CVelmoraKeyConfig config(nullptr);
    EXPECT_FALSE(config.IsActionClicked(0));
    EXPECT_FALSE(config.IsActionDown(14));
}

std::shared_ptr<CMemory> Save(const CVelmoraKeyConfig& config, bool untagged) {
    CSerializer writer;
    writer.SetUntagged(untagged);
    config.Serialize(writer);
    writer.Finish();
    return writer.GetStream()->Flatten();
}

TEST_F(KeyConfigTest, SavedRecordKeepsTheKeyCodesButNotTheWheel) {
    for (bool untagged : {false, true}) {
        SCOPED_TRACE(untagged);
        CVelmoraKeyConfig saved(&m_input);
        saved.ClearBinding(0);
        saved.AddBinding(0, 32);
        saved.AddBinding(0, 136);  // a wheel binding: not part of the record
        saved.ClearBinding(5);     // the default wheel-up of action 5 is gone here

        // Loading makes a configuration with the defaults and reads the record into it.
        CVelmoraKeyConfig loaded(&m_input);
        CSerializer reader;
        reader.SetUntagged(untagged);
        reader.Attach(Save(saved, untagged));
        loaded.Deserialize(reader);

        Press({32});
        EXPECT_TRUE(loaded.IsActionClicked(0));
        Press({1});
        EXPECT_FALSE(loaded.IsActionClicked(0));  // key codes replaced
        Press({136});
        EXPECT_FALSE(loaded.IsActionClicked(0));  // the wheel binding was lost
        EXPECT_TRUE(loaded.IsActionClicked(5));   // and the default one is back
        Press({137});
        EXPECT_TRUE(loaded.IsActionClicked(0));  // the default wheel-down of action 0 is back
        EXPECT_TRUE(loaded.IsActionClicked(8));
    }
}

TEST_F(KeyConfigTest, RecordLayout) {
    CVelmoraKeyConfig config(&m_input);
    for (int32_t action = 0; action <= 16; ++action) config.ClearBinding(action);
    config.AddBinding(2, 27);
    config.AddBinding(2, 2);
    CSerializer writer;
    writer.SetUntagged(true);
    config.Serialize(writer);
    writer.Finish();
    const auto memory = writer.GetStream()->Flatten();
    const std::vector<uint8_t> bytes(memory->GetData(), memory->GetData() + memory->GetLength());
    std::vector<uint8_t> expected = {17, 0, 0, 0};  // every cleared action is an entry
    for (int32_t action = 0; action <= 16; ++action) {
        expected.insert(expected.end(), {static_cast<uint8_t>(action), 0, 0, 0});
        if (action == 2) {
            expected.insert(expected.end(), {2, 0, 0, 0, 2, 0, 0, 0, 27, 0, 0, 0});  // two codes, ascending
        } else {
            expected.insert(expected.end(), {0, 0, 0, 0});
        }
    }
    ASSERT_GE(bytes.size(), expected.size());  // the serializer's index follows
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);
}

TEST_F(KeyConfigTest, ARecordWithoutTheFieldOrCutShortLosesNothing) {
    CVelmoraKeyConfig config(&m_input);
    CSerializer empty;
    empty.Finish();
    CSerializer reader;
    reader.Attach(empty.GetStream()->Flatten());
    config.Deserialize(reader);  // no field 1: the bindings stay
    Press({13});
    EXPECT_TRUE(config.IsActionClicked(0));

    // A count of a billion actions with the bytes of one and a half.
    const std::vector<uint8_t> crafted = {0, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 1, 0, 0, 0, 32, 0, 0, 0, 1, 0};
    auto memory = std::make_shared<CMemory>(static_cast<uint32_t>(crafted.size()));
    std::copy(crafted.begin(), crafted.end(), memory->GetData());
    CSerializer untagged;
    untagged.SetUntagged(true);
    untagged.Attach(memory);
    config.Deserialize(untagged);
    Press({32});
    EXPECT_TRUE(config.IsActionClicked(0));
    Press({13});
    EXPECT_FALSE(config.IsActionClicked(0));
}

}  // namespace
}  // namespace velmora
