// The loader registry: extension matching, fallbacks and registration.
#include "graphics/image_loaders.h"

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "graphics/fake_image_loading.h"
#include "graphics/image_test_files.h"
#include "graphics/jpg.h"
#include "graphics/png.h"
#include "graphics/psd_loader.h"
#include "platform/file_system.h"
#include "platform/termination_signals.h"
#include "resources/file_factory.h"
#include "resources/pack_file.h"
#include "temp_folder.h"

namespace velmora {
namespace {

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ImageLoadersTest, FilesAreFoundByExtensionAndWithout) {
    TempFolder folder;
    const std::string png = AsString(ReadBytes(Fixture("grey8_4x1.png")));
    const std::string jpeg = AsString(ReadBytes(kColourJpeg));
    folder.Write("bg/sky.png", png);
    folder.Write("shot.Png", png);       // matches no extension exactly
    folder.Write("photo.png", jpeg);     // a JPEG under a PNG name
    folder.Write("only.jpeg", jpeg);
    folder.Write("both.png", png);       // png comes before jpg
    folder.Write("both.jpg", jpeg);
    folder.Write("broken.png", "not an image");
    folder.Write("broken.png.png", png);  // reached once the name itself fails

    CImageLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
    ASSERT_FALSE(loaders.AddLoader(std::make_shared<CPng>()));
    ASSERT_FALSE(loaders.AddLoader(std::make_shared<CJpg>()));
    const struct {
        const char* name;
        int format;  // as a mask; -1: fails
    } kCases[] = {
        {"bg/sky.png", kFormat8Bit}, {"bg/sky", kFormat8Bit}, {"shot.Png", kFormat8Bit},
        {"photo.png", kFormatOpaque}, {"only", kFormatOpaque}, {"both", kFormat8Bit},
        {"broken.png", kFormat8Bit}, {"missing", -1}, {"bg/sky.psd", -1},
    };
    for (const auto& c : kCases) {
        for (const EImageUse use : {EImageUse::kMask, EImageUse::kPicture}) {
            SCOPED_TRACE(testing::Message() << c.name << (use == EImageUse::kMask ? " as a mask" : " as a picture"));
            std::shared_ptr<ISurface> surface = MakeSurface();
            const bool failed = loaders.LoadFile(surface, folder.Path() + "/" + c.name, use);
            EXPECT_EQ(failed, c.format < 0);
            if (failed) continue;
            // A grey picture shown is opaque colour of the same greys.
            const bool expanded = use == EImageUse::kPicture && c.format == kFormat8Bit;
            EXPECT_EQ(surface->GetFormat(), expanded ? kFormatOpaque : c.format);
            if (c.format == kFormat8Bit) {
                EXPECT_EQ(surface->GetPixel(IntPoint(1, 0)), expanded ? 0xFF555555u : 85u);
            }
        }
    }
}

// The names a search tries (the name, then with each loader's extensions)
// lie in the same folders, which are walked once for all of them: through
// folders named in another case it costs about what resolving them does
// (each name walked them again, with the folder packs of each).
TEST(ImageLoadersTest, TheNamesTriedWalkTheirFoldersOnce) {
    TempFolder folder;
    std::string lower, upper;
    for (int i = 0; i < 200; ++i) lower += "a/", upper += "A/";
    folder.Write(lower + "sky.png", AsString(ReadBytes(Fixture("grey8_4x1.png"))));
    CImageLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
    ASSERT_FALSE(loaders.AddLoader(std::make_shared<CPng>()));
    ASSERT_FALSE(loaders.AddLoader(std::make_shared<CJpg>()));
    const CurrentFolder game(folder.Path());  // the folders above would be read for their packs
    EXPECT_TRUE(CVelmoraPackFile().Open("none"));  // the first open looks for the root pack too
    uint64_t before = platform::NameLookupWork();
    ASSERT_EQ(platform::ResolvePathCase(upper), lower);
    const uint64_t walk = platform::NameLookupWork() - before;
    for (const char* name : {"missing", "SKY"}) {
        SCOPED_TRACE(name);
        before = platform::NameLookupWork();
        EXPECT_EQ(loaders.LoadFile(MakeSurface(), upper + name, EImageUse::kPicture), name[0] == 'm');
        EXPECT_LT(platform::NameLookupWork() - before, walk + walk / 2);
    }
}

TEST(ImageLoadersTest, TheOwnExtensionIsTriedFirstThenEveryLoader) {
    const auto first = std::make_shared<CFakeImageLoader>(std::vector<std::string>{"a", "b"});
    const auto second = std::make_shared<CFakeImageLoader>(std::vector<std::string>{"b", "c"});
    CImageLoaders loaders(std::make_shared<CNamedFileFactory>());
    ASSERT_FALSE(loaders.AddLoader(first));
    ASSERT_FALSE(loaders.AddLoader(second));

    EXPECT_FALSE(loaders.LoadFile(MakeSurface(), "pic.c", EImageUse::kMask));
    EXPECT_EQ(first->Calls(), std::vector<std::string>{});
    EXPECT_EQ(second->Calls(), std::vector<std::string>{"pic.c"});

    // "bad" fails everywhere: by extension (b: both), then every loader, then
    // every candidate name, each by the loader claiming it.
    EXPECT_TRUE(loaders.LoadFile(MakeSurface(), "bad.b", EImageUse::kMask));
    EXPECT_EQ(first->Calls(), (std::vector<std::string>{"bad.b", "bad.b", "bad.b.a", "bad.b.b"}));
    EXPECT_EQ(second->Calls(), (std::vector<std::string>{"pic.c", "bad.b", "bad.b", "bad.b.b", "bad.b.c"}));
    EXPECT_TRUE(loaders.LoadFile(MakeSurface(), "missing", EImageUse::kMask));
}

TEST(ImageLoadersTest, ALoaderIsRegisteredOnce) {
    const auto loader = std::make_shared<CFakeImageLoader>();
    CImageLoaders loaders(std::make_shared<CNamedFileFactory>());
    EXPECT_TRUE(loaders.AddLoader(nullptr));
    EXPECT_FALSE(loaders.AddLoader(loader));
    EXPECT_FALSE(loaders.AddLoader(loader));
    EXPECT_TRUE(loaders.Load(MakeSurface(), std::make_shared<CNamedFile>()) == false);
    EXPECT_EQ(loader->Calls().size(), 1u);
    std::vector<std::string> extensions = {"kept"};
    loaders.GetExtensions(extensions);
    EXPECT_EQ(extensions, std::vector<std::string>{"kept"});
}

// Once the game is ending, every decoder stops at its next row and says
// why: the largest picture takes seconds to decode, longer than the close
// may wait. Each kind of file and of row reading, valid and read whole
// without a close. In a child: the request cannot be taken back.
TEST(ImageLoadersTest, EveryDecodeStopsWhenTheGameIsEnding) {
    const std::string kPictures[] = {
        Fixture("rgba_2x2.png"), kPngTestPng,  // interlaced
        kColourJpeg, kProgressiveJpeg, Fixture("psd/merged_rgba_raw.psd"), Fixture("psd/merged_rgb_rle.psd"),
    };
    CImageLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
    ASSERT_FALSE(loaders.AddLoader(std::make_shared<CPng>()));
    ASSERT_FALSE(loaders.AddLoader(std::make_shared<CJpg>()));
    ASSERT_FALSE(loaders.AddLoader(std::make_shared<CPsdLoader>()));
    for (const std::string& picture : kPictures)
        EXPECT_FALSE(loaders.LoadFile(MakeSurface(), picture, EImageUse::kPicture)) << picture;
    // The child's status has a bit for each picture that did not stop.
    const std::string end = RunInChild([&] {
        platform::RequestTermination();
        int going = 0;
        for (size_t i = 0; i < std::size(kPictures); ++i) {
            const bool stopped = loaders.LoadFile(MakeSurface(), kPictures[i], EImageUse::kPicture) &&
                                 ImageLoadRefusal() != nullptr && std::string(ImageLoadRefusal()) == "the game is ending";
            if (!stopped) going |= 1 << i;
        }
        return going;
    });
    EXPECT_EQ(end, "exit 0") << "bit i: the i-th picture went on";
}

}  // namespace
}  // namespace velmora
