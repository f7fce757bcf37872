// Reveal tweens on a text layer, with the registry's clock driven by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/tween_registry.h"
#include "text/reveal_tween.h"
#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

using CTweenInfo = CTextLayer::CTweenInfo;

constexpr uint32_t kStart = 1000;  // the first registry update after a reveal: the tweens' clocks start here

// Fades in from alpha 0 over 300 ms, 50 ms more per order step.
CTweenInfo FadeIn(bool entire = false, bool random = false) {
    CTweenInfo tween;
    tween.param = 2;
    tween.diff = -1.0f;
    tween.time = 300;
    tween.delay = 50;
    tween.entire = entire;
    tween.randomdelay = random;
    return tween;
}

class RevealTweensTest : public test::TextLayerTest {
protected:
    ~RevealTweensTest() override {
        m_layer.reset();  // finishes what still runs while the glyphs exist
        ClearGlobalTweens();
    }

    // Every glyph of the page in text order, base before ruby in each block.
    std::vector<COneChar*> Glyphs() {
        std::vector<COneChar*> glyphs;
        for (const auto& line : m_layer->GetLines()) {
            for (const auto& block : line->GetBlocks()) {
                for (const auto& glyph : block->GetChars()) glyphs.push_back(glyph.get());
                for (const auto& glyph : block->GetRubyChars()) glyphs.push_back(glyph.get());
            }
        }
        return glyphs;
    }
    std::vector<float> Alphas(const std::vector<COneChar*>& glyphs) {
        std::vector<float> alphas;
        for (COneChar* glyph : glyphs) alphas.push_back(glyph->GetAlpha());
        return alphas;
    }
    std::vector<COneBlock*> Blocks() {
        std::vector<COneBlock*> blocks;
        for (const auto& line : m_layer->GetLines())
            for (const auto& block : line->GetBlocks()) blocks.push_back(block.get());
        return blocks;
    }
};

// The alpha of a 300 ms linear fade-in delayed by `delay`, `elapsed` ms after kStart.
float FadeAt(uint32_t delay, uint32_t elapsed) {
    if (elapsed <= delay) return 0.0f;
    return std::min(1.0f, static_cast<float>(elapsed - delay) / 300.0f);
}

TEST_F(RevealTweensTest, GlyphsFadeInOneAfterAnotherAndAGlyphWithoutSpriteKeepsItsStep) {
    ASSERT_EQ(m_layer->Print("a\x7F" "bc"), 4);  // 0x7F renders no glyph
    m_layer->TweenNewChars({FadeIn()}, true);
    EXPECT_EQ(m_layer->GetShownCount(), 4);
    EXPECT_EQ(m_layer->GetInTweens().size(), 3u);
    const std::vector<COneChar*> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 4u);
    ASSERT_EQ(glyphs[1]->GetSprite(), nullptr);
    EXPECT_EQ(Alphas(glyphs), (std::vector<float>{0, 1, 0, 0}));  // set to the start at once
    // Orders 0, 2 and 3: delays 0, 100 and 150 ms.
    for (uint32_t elapsed : {0u, 60u, 150u, 240u, 299u, 400u, 449u}) {
        SCOPED_TRACE(elapsed);
        UpdateTweens(kStart + elapsed);
        EXPECT_FLOAT_EQ(glyphs[0]->GetAlpha(), FadeAt(0, elapsed));
        EXPECT_FLOAT_EQ(glyphs[2]->GetAlpha(), FadeAt(100, elapsed));
        EXPECT_FLOAT_EQ(glyphs[3]->GetAlpha(), FadeAt(150, elapsed));
        EXPECT_FALSE(m_layer->AreInTweensFinished());
    }
    UpdateTweens(kStart + 450);
    EXPECT_EQ(Alphas(glyphs), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_TRUE(m_layer->AreInTweensFinished());
}

TEST_F(RevealTweensTest, EntireBlocksMoveAsOnePieceAndWaitForTheGlyphsBeforeThem) {
    // Blocks "abc", " ", "d": block orders 0, 3 and 4.
    ASSERT_EQ(m_layer->Print("abc d"), 5);
    m_layer->TweenNewChars({FadeIn(true)}, false);
    const std::vector<COneBlock*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(m_layer->GetInTweens().size(), 3u);
    EXPECT_EQ(Alphas(Glyphs()), (std::vector<float>(5, 1.0f)));  // the glyphs themselves are untouched
    UpdateTweens(kStart);
    UpdateTweens(kStart + 150);
    EXPECT_FLOAT_EQ(blocks[0]->GetAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(blocks[1]->GetAlpha(), 0.0f);  // waits 150 ms
    EXPECT_FLOAT_EQ(blocks[2]->GetAlpha(), 0.0f);  // waits 200 ms
    UpdateTweens(kStart + 300);
    EXPECT_FLOAT_EQ(blocks[1]->GetAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(blocks[2]->GetAlpha(), FadeAt(200, 300));
}

TEST_F(RevealTweensTest, OneCharacterBlocksGiveTheSameDelaysWholeOrPerGlyph) {
    std::vector<float> perMode[2];
    for (bool entire : {false, true}) {
        MakeLayer();
        ASSERT_EQ(m_layer->Print(Text("あいう").c_str()), 3);
        m_layer->TweenNewChars({FadeIn(entire)}, false);
        UpdateTweens(kStart);
        UpdateTweens(kStart + 120);
        for (COneBlock* block : Blocks())
            perMode[entire].push_back(entire ? block->GetAlpha() : block->GetChars()[0]->GetAlpha());
        m_layer.reset();
    }
    EXPECT_EQ(perMode[0], perMode[1]);
    EXPECT_FLOAT_EQ(perMode[0][2], FadeAt(100, 120));
}

TEST_F(RevealTweensTest, RubyGlyphsSpreadOverTheBaseOrdersBeneathThem) {
    ASSERT_EQ(m_layer->Print("abcd"), 4);            // base orders 0..3
    ASSERT_GT(m_layer->PutText("xy", "pqrs"), 0);    // base orders 4 and 5 under four ruby glyphs
    CTextLayer::OrderQueue base, block;
    CTextLayer::RubyOrderQueue ruby;
    m_layer->CollectRevealOrders(0, base, ruby, block);
    EXPECT_EQ(base, (CTextLayer::OrderQueue{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ruby, (CTextLayer::RubyOrderQueue{4.0f, 4.5f, 5.0f, 5.5f}));
    EXPECT_EQ(block, (CTextLayer::OrderQueue{0, 4}));

    // With a 100 ms step the ruby glyphs start 400, 450, 500 and 550 ms in.
    CTweenInfo slow = FadeIn();
    slow.delay = 100;
    m_layer->TweenNewChars({slow}, false);
    const COneBlock::Glyphs& rubyGlyphs = Blocks()[1]->GetRubyChars();
    UpdateTweens(kStart);
    UpdateTweens(kStart + 580);
    const float expected[] = {FadeAt(400, 580), FadeAt(450, 580), FadeAt(500, 580), FadeAt(550, 580)};
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rubyGlyphs[i]->GetAlpha(), expected[i]) << i;
}

TEST_F(RevealTweensTest, ContinuingAnimatesOnlyNewGlyphsAndRestartingAnimatesThePageAgain) {
    ASSERT_EQ(m_layer->Print("ab"), 2);
    m_layer->TweenNewChars({FadeIn()}, true);
    UpdateTweens(kStart);
    UpdateTweens(kStart + 400);  // both arrived
    ASSERT_TRUE(m_layer->AreInTweensFinished());

    ASSERT_EQ(m_layer->Print(" cd"), 5);
    m_layer->TweenNewChars({FadeIn()}, true);
    std::vector<COneChar*> glyphs = Glyphs();
    EXPECT_EQ(Alphas(glyphs), (std::vector<float>{1, 1, 0, 0, 0}));
    UpdateTweens(kStart + 1000);
    UpdateTweens(kStart + 1000 + 60);
    EXPECT_FLOAT_EQ(glyphs[2]->GetAlpha(), FadeAt(0, 60));  // the new text's wave starts at order 0
    EXPECT_FLOAT_EQ(glyphs[3]->GetAlpha(), FadeAt(50, 60));

    m_layer->TweenNewChars({}, true);  // nothing new: nothing more
    UpdateTweens(kStart + 2000);
    ASSERT_TRUE(m_layer->AreInTweensFinished());
    m_layer->TweenNewChars({FadeIn()}, false);
    EXPECT_EQ(Alphas(glyphs), (std::vector<float>(5, 0.0f)));  // arrived glyphs start again
    EXPECT_EQ(m_layer->GetShownCount(), 5);
}

TEST_F(RevealTweensTest, ContinuingWholeBlocksTakeTheBlockOrdersFromThePagesFirstBlock) {
    ASSERT_EQ(m_layer->Print("abc"), 3);
    m_layer->TweenNewChars({}, true);
    ASSERT_EQ(m_layer->Print(" de"), 6);  // blocks " " and "de", page block orders 0, 3, 4
    m_layer->TweenNewChars({FadeIn(true)}, true);
    const std::vector<COneBlock*> blocks = Blocks();
    UpdateTweens(kStart);
    UpdateTweens(kStart + 60);
    EXPECT_FLOAT_EQ(blocks[0]->GetAlpha(), 1.0f);             // shown before: untouched
    EXPECT_FLOAT_EQ(blocks[1]->GetAlpha(), FadeAt(0, 60));    // order 0
    EXPECT_FLOAT_EQ(blocks[2]->GetAlpha(), FadeAt(150, 60));  // order 3
}

TEST_F(RevealTweensTest, RandomOrderIsAPermutationThatSeedingRepeats) {
    ASSERT_EQ(m_layer->Print("abcdefgh"), 8);
    CTweenInfo random = FadeIn(false, true);
    random.delay = 10;
    random.time = 1;
    // The moment each glyph arrives is 10 ms × its order.
    auto arrivalOrders = [&](unsigned seed) {
        std::srand(seed);
        m_layer->TweenNewChars({random}, false);
        const std::vector<COneChar*> glyphs = Glyphs();
        std::vector<int> orders(glyphs.size(), -1);
        UpdateTweens(kStart);
        for (int step = 0; step < 8; ++step) {
            UpdateTweens(kStart + 10 * static_cast<uint32_t>(step) + 1);
            for (size_t i = 0; i < glyphs.size(); ++i)
                if (orders[i] < 0 && glyphs[i]->GetAlpha() == 1.0f) orders[i] = step;
        }
        return orders;
    };
    const std::vector<int> first = arrivalOrders(7);
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(arrivalOrders(7), first);
    EXPECT_NE(first, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7}));  // this seed's draw is not text order
}

TEST_F(RevealTweensTest, APageClearRetiresTheLinesWhileTheyAnimateOut) {
    ASSERT_EQ(m_layer->Print("ab"), 2);
    m_layer->NewLine(false);
    ASSERT_EQ(m_layer->Print("c"), 3);
    m_layer->TweenNewChars({FadeIn()}, true);  // still running when the page clears
    const std::vector<COneChar*> old = Glyphs();
    CTweenInfo out = FadeIn();
    out.out = true;
    out.delay = 0;
    m_layer->TweenAllChars({out});
    EXPECT_EQ(Alphas(old), (std::vector<float>{1, 1, 1}));  // the in-tweens were finished first
    EXPECT_TRUE(m_layer->GetInTweens().empty());
    EXPECT_EQ(m_layer->GetRetiredLines().size(), 2u);
    EXPECT_EQ(m_layer->GetCharCount(), 0);
    ASSERT_EQ(m_layer->Print("new"), 3);
    m_layer->Update(CMatrix2D(), 1.0f);
    m_layer->Render(CMatrix2D(), 1.0f);
    m_layer->ClearChangeFlags();

    UpdateTweens(kStart);
    UpdateTweens(kStart + 150);
    EXPECT_FLOAT_EQ(old[2]->GetAlpha(), 0.5f);
    EXPECT_NE(m_layer->GetChangeFlags() & kChangeAlpha, 0u);  // a power-saving stage draws the move
    EXPECT_FALSE(m_layer->AreOutTweensFinished());
    m_layer->Update(CMatrix2D(), 1.0f);
    m_layer->Render(CMatrix2D(), 1.0f);
    UpdateTweens(kStart + 300);
    EXPECT_EQ(Alphas(old), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(m_layer->AreOutTweensFinished());

    // The next clear drops them; without a list the page just goes.
    m_layer->StopAllTweens();
    EXPECT_TRUE(m_layer->GetRetiredLines().empty());
    EXPECT_TRUE(m_layer->GetOutTweens().empty());
}

TEST_F(RevealTweensTest, ClearingAnEmptyPageLeavesRunningTweensAlone) {
    // An open indent gives a fresh page a placeholder block, which a whole-block reveal animates.
    m_layer->SetIndent({{Text("「"), Text("」")}}, 0, false);
    ASSERT_EQ(m_layer->Print(Text("「").c_str()), 1);
    m_layer->StopAllTweens();
    m_layer->TweenNewChars({FadeIn(true)}, false);
    ASSERT_EQ(m_layer->GetInTweens().size(), 1u);
    m_layer->TweenAllChars({FadeIn()});
    EXPECT_EQ(m_layer->GetInTweens().size(), 1u);
    EXPECT_FALSE(m_layer->AreInTweensFinished());
    EXPECT_FLOAT_EQ(Blocks()[0]->GetAlpha(), 0.0f);
}

TEST_F(RevealTweensTest, FinishingJumpsToTheEndAndAStoppedTweenCountsUntilTheNextUpdate) {
    ASSERT_EQ(m_layer->Print("ab"), 2);
    CTweenInfo none = FadeIn();
    none.param = 6;
    m_layer->TweenNewChars({none}, false);
    EXPECT_EQ(m_layer->GetInTweens(), CTextLayer::TweenIds{kNoTween});  // no tween, and id 0 never runs
    EXPECT_TRUE(m_layer->AreInTweensFinished());

    m_layer->TweenNewChars({FadeIn()}, false);
    const std::vector<uint32_t> ids(m_layer->GetInTweens().begin(), m_layer->GetInTweens().end());
    for (uint32_t id : ids) StopTween(id);
    EXPECT_FALSE(m_layer->AreInTweensFinished());
    UpdateTweens(kStart);
    EXPECT_TRUE(m_layer->AreInTweensFinished());

    // The stopped fades left the glyphs at 0; a reset lays them out at rest
    // again, so that the next reveal starts from the right values.
    m_layer->FinishInTweensAndReset();
    EXPECT_FALSE(m_layer->IsLaidOut());
    m_layer->TweenNewChars({FadeIn()}, false);
    EXPECT_EQ(Alphas(Glyphs()), (std::vector<float>{0, 0}));
    m_layer->FinishInTweens();
    EXPECT_EQ(Alphas(Glyphs()), (std::vector<float>{1, 1}));
    EXPECT_TRUE(m_layer->GetInTweens().empty());
}

// Whatever records a list holds and in whatever order, each one ends where
// the glyph (or block) rests: two fades of one property once left the glyph
// at the first fade's start for good, so a page showed only what the second
// record missed.
TEST_F(RevealTweensTest, EveryListEndsWithEveryGlyphAndBlockAtRest) {
    auto record = [](int32_t param, float diff, int32_t delay, bool entire = false, bool random = false) {
        CTweenInfo tween = FadeIn(entire, random);
        tween.param = param;
        tween.diff = diff;
        tween.delay = delay;
        return tween;
    };
    auto leaving = [](CTweenInfo tween) {
        tween.out = true;
        return tween;
    };
    const CTweenInfo alpha = record(2, -1.0f, 30), slowAlpha = record(2, -0.5f, 70);
    const struct { const char* name; CTextLayer::TweenList in; CTextLayer::TweenList out; } kCases[] = {
        {"one record", {alpha}, {}},
        {"two of one property", {alpha, alpha}, {}},
        {"two of one property, other diffs and delays", {slowAlpha, alpha}, {}},
        {"two different properties", {record(0, 40.0f, 10), alpha}, {}},
        {"three on x, whole blocks and glyphs",
         {record(0, -15.0f, 0), record(0, 30.0f, 20, true), record(0, 5.0f, 40)}, {}},
        {"scales and rotation in random order",
         {record(3, 2.0f, 10, false, true), record(4, -0.5f, 0), record(5, 90.0f, 5), record(5, -45.0f, 5)}, {}},
        {"whole-block alpha over glyph alpha", {record(2, -1.0f, 10, true), alpha, record(1, 12.0f, 0, true)}, {}},
        {"in, then the old page out", {alpha, slowAlpha}, {leaving(alpha), leaving(slowAlpha)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MakeLayer();
        std::srand(3);
        uint32_t now = kStart;
        // Two pages, each revealed in two steps; the first page leaves with the out list.
        for (const char* page : {"ab cd", "efgh"}) {
            ASSERT_GT(m_layer->Print(page), 0);
            m_layer->TweenNewChars(c.in, true);
            UpdateTweens(now += 20);  // the first step is on its way when the second comes
            ASSERT_GT(m_layer->PutText("ij", "klm"), 0);
            m_layer->TweenNewChars(c.in, true);
            UpdateTweens(now += 20);
            UpdateTweens(now += 10000);
            ASSERT_TRUE(m_layer->AreInTweensFinished());
            for (COneBlock* block : Blocks()) {
                const CTextLayer::CRestingPose& rest = block->GetRestingPose();
                EXPECT_EQ((std::vector<float>{block->GetX(), block->GetY(), block->GetAlpha(), block->GetScaleX(),
                                              block->GetScaleY(), block->GetRotate()}),
                          (std::vector<float>{rest.x, rest.y, 1, 1, 1, 0}));
            }
            for (COneChar* glyph : Glyphs()) {
                const CTextLayer::CRestingPose& rest = glyph->GetRestingPose();
                EXPECT_EQ((std::vector<float>{glyph->GetX(), glyph->GetY(), glyph->GetAlpha(), glyph->GetScaleX(),
                                              glyph->GetScaleY(), glyph->GetRotate()}),
                          (std::vector<float>{rest.x, rest.y, 1, 1, 1, 0}))
                    << glyph->GetIndex();
            }
            m_layer->TweenAllChars(c.out);
        }
        m_layer.reset();
    }
}

TEST_F(RevealTweensTest, DestroyingTheLayerFinishesItsTweensFirst) {
    ASSERT_EQ(m_layer->Print("abc"), 3);
    m_layer->TweenNewChars({FadeIn()}, false);
    CTweenInfo out = FadeIn();
    out.out = true;
    m_layer->TweenAllChars({out});
    ASSERT_EQ(m_layer->Print("d"), 1);
    m_layer->TweenNewChars({FadeIn()}, false);
    m_layer.reset();
    UpdateTweens(kStart);  // nothing may touch the freed glyphs (ASan)
    UpdateTweens(kStart + 1000);
}

// The rest comes from the pose, not from what the object shows when the tween is made.
TEST(MakeRevealTweenTest, EachPropertyArrivesAtOrLeavesItsRest) {
    using Pose = CTextLayer::CRestingPose;
    const struct {
        int32_t param;
        float Pose::*field;
        float rest;
        float diff;
        float (IDisplayObject::*get)();
        void (IDisplayObject::*set)(float);
    } kCases[] = {
        {0, &Pose::x, 10.0f, 5.0f, &IDisplayObject::GetX, &IDisplayObject::SetX},
        {1, &Pose::y, 20.0f, -8.0f, &IDisplayObject::GetY, &IDisplayObject::SetY},
        {2, &Pose::alpha, 1.0f, -1.0f, &IDisplayObject::GetAlpha, &IDisplayObject::SetAlpha},
        {3, &Pose::xscale, 1.0f, 0.5f, &IDisplayObject::GetScaleX, &IDisplayObject::SetScaleX},
        {4, &Pose::yscale, 1.0f, 2.0f, &IDisplayObject::GetScaleY, &IDisplayObject::SetScaleY},
        {5, &Pose::rotate, 0.0f, 90.0f, &IDisplayObject::GetRotate, &IDisplayObject::SetRotate},
    };
    for (const auto& c : kCases) {
        for (bool out : {false, true}) {
            SCOPED_TRACE(c.param * 2 + out);
            Pose pose;
            pose.*c.field = c.rest;
            CDisplayObject object;
            (object.*c.set)(c.rest + 7.0f);  // moved by an earlier record
            const uint32_t id = MakeRevealTween(object, pose, c.param, 0, c.diff, 100, 0, 0, out);
            ASSERT_NE(id, kNoTween);
            EXPECT_FLOAT_EQ((object.*c.get)(), out ? c.rest + 7.0f : c.rest + c.diff);
            UpdateTweens(kStart);
            UpdateTweens(kStart + 50);
            EXPECT_FLOAT_EQ((object.*c.get)(), c.rest + c.diff * 0.5f);
            UpdateTweens(kStart + 100);
            EXPECT_FLOAT_EQ((object.*c.get)(), out ? c.rest + c.diff : c.rest);
            EXPECT_FALSE(IsTweenRunning(id));
        }
    }
    CDisplayObject object;
    for (int32_t param : {-1, 6})
        EXPECT_EQ(MakeRevealTween(object, Pose(), param, 0, 1.0f, 100, 0, 0, false), kNoTween);
}

TEST(MakeRevealTweenTest, EaseAndYoyoApplyToTheRegisteredTween) {
    CDisplayObject object;
    // An ease-in curve lags behind the straight line; one turn brings the value back.
    const uint32_t id = MakeRevealTween(object, CTextLayer::CRestingPose(), 0, 1, 100.0f, 100, 0, 1, true);
    UpdateTweens(kStart);
    UpdateTweens(kStart + 50);
    EXPECT_LT(object.GetX(), 50.0f);
    UpdateTweens(kStart + 100);
    EXPECT_TRUE(IsTweenRunning(id));
    UpdateTweens(kStart + 200);
    EXPECT_FLOAT_EQ(object.GetX(), 0.0f);
    EXPECT_FALSE(IsTweenRunning(id));
}

}  // namespace
}  // namespace velmora
