// D3DCompile: profiles, macros, entry points and the error text a caller shows.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <string>

#include "child_process.h"
#include "platform/d3dcompiler.h"

namespace velmora::platform {
namespace {

constexpr char kPixelShader[] = R"(
float4 main(float4 position : SV_POSITION) : SV_TARGET { return float4(VALUE, 0.0, 0.0, 1.0); })";

struct SResult {
    HRESULT result;
    std::shared_ptr<ID3DBlob> code, errors;
    std::string Text() const { return errors ? static_cast<const char*>(errors->GetBufferPointer()) : ""; }
};

SResult Compile(const std::string& text, const char* profile, const D3D_SHADER_MACRO* macros = nullptr,
                const char* entry = "main") {
    SResult r;
    r.result = D3DCompile(text.data(), text.size(), "ps[3]", macros, nullptr, entry, profile, 0, 0, &r.code, &r.errors);
    return r;
}

const D3D_SHADER_MACRO kValue[] = {{"VALUE", "0.5"}, {nullptr, nullptr}};

TEST(HlslCompiler, OffersTheProfilesOfEveryFeatureLevel) {
    const struct { const char* profile; bool offered; } kCases[] = {
        {"ps_5_0", true}, {"ps_4_1", true}, {"ps_4_0", true}, {"ps_4_0_level_9_3", true}, {"ps_4_0_level_9_1", true},
        {"ps_3_0", false}, {"ps_6_0", false}, {"ps_4_0_level_9_2", false}, {"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.profile);
        const SResult r = Compile(kPixelShader, c.profile, kValue);
        EXPECT_EQ(r.result, c.offered ? S_OK : E_INVALIDARG) << r.Text();
        EXPECT_EQ(r.code != nullptr, c.offered);
        if (!c.offered) {
            EXPECT_NE(r.Text().find(c.profile), std::string::npos);
        }
    }
    EXPECT_EQ(Compile("[numthreads(1,1,1)] void main() {}", "cs_5_0").result, S_OK);
    EXPECT_EQ(Compile("[numthreads(1,1,1)] void main() {}", "cs_4_0").result, E_INVALIDARG);
    EXPECT_EQ(Compile("float4 main(float2 p : POSITION) : SV_POSITION { return float4(p, 0, 1); }", "vs_4_0_level_9_1").result, S_OK);
}

// The error text names the source and the line, so the "Shader compilation error" box is useful.
TEST(HlslCompiler, ReportsTheCompilersTextOnError) {
    const SResult r = Compile("float4 main() : SV_TARGET {\n  return undefinedThing;\n}", "ps_5_0");
    EXPECT_EQ(r.result, E_FAIL);
    EXPECT_FALSE(r.code);
    ASSERT_TRUE(r.errors);
    const std::string text = r.Text();
    EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;
    EXPECT_NE(text.find("ps[3]:2"), std::string::npos) << text;
    EXPECT_EQ(static_cast<const char*>(r.errors->GetBufferPointer())[r.errors->GetBufferSize() - 1], '\0');
}

TEST(HlslCompiler, MacrosAndEntryPoints) {
    EXPECT_EQ(Compile(kPixelShader, "ps_5_0").result, E_FAIL);  // VALUE undefined
    EXPECT_EQ(Compile(kPixelShader, "ps_5_0", kValue).result, S_OK);
    const D3D_SHADER_MACRO broken[] = {{"VALUE", "0.5\n#error injected"}, {nullptr, nullptr}};
    EXPECT_EQ(Compile(kPixelShader, "ps_5_0", broken).result, E_INVALIDARG);

    const std::string twoEntries = "float4 first() : SV_TARGET { return 1; }\nfloat4 second() : SV_TARGET { return 0; }";
    EXPECT_EQ(Compile(twoEntries, "ps_5_0", nullptr, "second").result, S_OK);
    const SResult missing = Compile(twoEntries, "ps_5_0", nullptr, "main");
    EXPECT_EQ(missing.result, E_FAIL);
    EXPECT_NE(missing.Text().find("main"), std::string::npos) << missing.Text();
}

TEST(HlslCompiler, RefusesMissingArguments) {
    std::shared_ptr<ID3DBlob> code, errors;
    EXPECT_EQ(D3DCompile(nullptr, 10, "x", nullptr, nullptr, "main", "ps_5_0", 0, 0, &code, &errors), E_INVALIDARG);
    EXPECT_EQ(D3DCompile("x", 1, "x", nullptr, nullptr, nullptr, "ps_5_0", 0, 0, &code, &errors), E_INVALIDARG);
    EXPECT_EQ(D3DCompile("x", 1, "x", nullptr, nullptr, "main", "ps_5_0", 0, 0, nullptr, &errors), E_INVALIDARG);
}

// A compile that cannot get its memory fails with a result that says so,
// never with an exception, whether the compiler or the preamble of a long
// define runs short; a compile after it with memory works.
TEST(HlslCompiler, ACompileWithoutMemorySaysSoAndTheNextOneWorks) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    const std::string end = RunInFreshChild([] {
        const std::string longValue = "0.5" + std::string(16u << 20, ' ');  // made while there is memory
        const D3D_SHADER_MACRO longDefine[] = {{"VALUE", longValue.c_str()}, {nullptr, nullptr}};
        rlimit before{};
        // a little room: the unwinder the exception needs must still load
        if (getrlimit(RLIMIT_AS, &before) != 0 || !LimitAddressSpaceGrowth(1u << 20)) return 2;
        for (const D3D_SHADER_MACRO* defines : {kValue, longDefine}) {
            const SResult starved = Compile(kPixelShader, "ps_5_0", defines);
            if (starved.result != E_OUTOFMEMORY || !starved.errors) return 3;
            // compared without a string of its own, for which there is no memory either
            if (std::strcmp(static_cast<const char*>(starved.errors->GetBufferPointer()),
                            "there is not enough memory to compile the shader") != 0)
                return 4;
        }
        if (setrlimit(RLIMIT_AS, &before) != 0) return 5;
        return Compile(kPixelShader, "ps_5_0", kValue).result == S_OK ? 0 : 6;
    });
    EXPECT_EQ(end, "exit 0");
}

} // namespace
} // namespace velmora::platform
