// "calllua": the function gets the bridge object and every attribute, and a
// failing or missing function is reported with the bridge's error text.
#include <string>

#include "save/save_data.h"
#include "script/engine/engine_fixture.h"

namespace velmora::test {
namespace {

TEST_F(EngineTest, CallluaPassesEveryAttributeAndReportsFailures) {
    ASSERT_TRUE(Boot("[trophy]\n"));
    ASSERT_FALSE(Engine().GetLua().DoString(
        "t = {}\n"
        "function t.f(e, p) got = tostring(e) .. ' ' .. p['function'] .. ' ' .. p.a .. ' ' .. p.b end\n"
        "function fails(e) error('inside the game') end"));
    NewLog();
    CScriptBlock call("calllua", 4);
    call.SetAttribute("function", "t.f");
    call.SetAttribute("a", "$1+2");
    call.SetAttribute("b", "");
    Engine().ExecuteTag(call, false);
    ASSERT_FALSE(Engine().GetLua().DoString("assert(got == 'Engine Object t.f 3 ', got)"))
        << Engine().GetLua().m_response;
    EXPECT_EQ(NewLog(), "main.iet(4): [calllua a=\"$1+2\"(3) b=\"\" function=\"t.f\"]\n");
    EXPECT_TRUE(Engine().GetSaveData().GetPageTags().empty());  // nothing is recorded

    const struct {
        const char* function;  // null: no attribute at all
        std::string error;
    } kCases[] = {
        {"fails", "[string \"t = {}...\"]:3: inside the game"},
        {"nosuch", "指定されたfunctionが見つかりません"},
        {"t", "指定されたfunctionが見つかりません"},
        {nullptr, "指定されたfunctionが見つかりません"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.function ? c.function : "(none)");
        CScriptBlock tag("calllua", 5);
        if (c.function) tag.SetAttribute("function", c.function);
        const std::string text = c.function ? std::string("[calllua function=\"") + c.function + "\"]"
                                            : "[calllua function=\"\"]";  // the plain read inserts it
        Engine().ExecuteTag(tag, false);
        const std::string log = NewLog();
        EXPECT_EQ(log.substr(log.find('\n') + 1), "main.iet(5): " + text + " " + c.error + "\n");
    }
}

}  // namespace
}  // namespace velmora::test
