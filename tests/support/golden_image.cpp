/*
 * Turns drawn surfaces into RGB pictures and holds pictures, or a writer's bytes, against files
 * kept in the source tree. A test unpacks a surface with ToRgb, may cut a rectangle out with
 * PartOf, and hands the result to MatchesGolden; MatchesFuzzSeed does the same for raw bytes. Both
 * comparisons look at QM_REFRESH_GOLDEN on each call, and just the exact value "1" makes them
 * write the stored file instead of comparing.
 */
#include "tests/support/golden_image.h"

#include <cstdlib>

#include "platform/paths.h"
#include "platform/raster/pixel.h"
#include "tests/support/temp_dir.h"

namespace qmtest {

RgbImage ToRgb(const plat::raster::Surface& surface, int width, int height) {
    RgbImage image{width, height, {}};
    image.rgb.reserve(size_t(width) * size_t(height) * 3);
    // Rows go out from the top, three bytes a pixel, so pixel (x, y) starts at (y * width + x) *
    // 3; PartOf and MatchesGolden count on this layout.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            plat::raster::Argb c = plat::raster::Unpack(surface.Format(), surface.At(x, y));
            image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
        }
    return image;
}

RgbImage PartOf(const RgbImage& image, int left, int top, int width, int height) {
    RgbImage out;
    // The right and bottom edges may touch the image's: in one 100 wide, left 90 with width 10
    // passes, left 91 does not.
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || image.width < left + width ||
        image.height < top + height)
        return out;
    out.width = width;
    out.height = height;
    for (int y = 0; y < height; ++y) {
        // Offset of the row's first byte: in an image 10 wide, left 2 and top 3 give (3 * 10 + 2)
        // * 3 = 96.
        const auto row =
            image.rgb.begin() + ptrdiff_t((size_t(top + y) * size_t(image.width) + size_t(left)) * 3);
        out.rgb.insert(out.rgb.end(), row, row + ptrdiff_t(width) * 3);
    }
    return out;
}

::testing::AssertionResult MatchesGolden(const RgbImage& actual, const std::string& relativePath) {
    const char* source = std::getenv("QM_SOURCE_DIR");
    const std::string golden = std::string(source ? source : SourceDir().c_str()) + "/" + relativePath;
    const char* refresh = std::getenv("QM_REFRESH_GOLDEN");
    if (refresh && std::string(refresh) == "1") {
        plat::CreateDirectories(golden.substr(0, golden.find_last_of('/')));
        if (!WritePng(golden, actual)) return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "rewrote " << golden;
    }
    RgbImage expected;
    if (!ReadPng(golden, &expected))
        return ::testing::AssertionFailure() << golden << " is missing: run with QM_REFRESH_GOLDEN=1";
    // "tests/graphics/golden/text_styles.png" becomes "text_styles.actual.png". Without a slash
    // find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole path.
    std::string name = relativePath.substr(relativePath.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.')) + ".actual.png";
    // Sizes must agree before the loop below, which indexes both pictures by the length of the
    // actual one.
    if (expected.width != actual.width || expected.height != actual.height) {
        WritePng(name, actual);
        return ::testing::AssertionFailure()
               << "the picture is " << actual.width << " x " << actual.height << ", " << golden << " is "
               << expected.width << " x " << expected.height << "; this run's picture: " << name;
    }
    // Counts pixels, not bytes: one that is off in all three channels adds 1. There is no
    // tolerance.
    size_t differing = 0;
    for (size_t i = 0; i < actual.rgb.size(); i += 3)
        if (actual.rgb[i] != expected.rgb[i] || actual.rgb[i + 1] != expected.rgb[i + 1] ||
            actual.rgb[i + 2] != expected.rgb[i + 2])
            ++differing;
    if (differing == 0) return ::testing::AssertionSuccess();
    WritePng(name, actual);
    return ::testing::AssertionFailure()
           << differing << " pixels differ from " << golden << "; this run's picture: " << name;
}

::testing::AssertionResult MatchesFuzzSeed(const std::string& target, const std::string& name,
                                           std::string_view bytes) {
    const std::string corpus = SourceDir() + "/fuzz/corpus/" + target;
    const std::string path = corpus + "/" + name;
    const char* refresh = std::getenv("QM_REFRESH_GOLDEN");
    if (refresh && std::string(refresh) == "1") {
        plat::CreateDirectories(corpus);
        if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size()))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    std::vector<uint8_t> stored;
    if (!plat::ReadWholeFile(path, stored))
        return ::testing::AssertionFailure() << path << " is missing: run with QM_REFRESH_GOLDEN=1";
    if (std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()) != bytes)
        return ::testing::AssertionFailure() << path << " differs from what the writers write now";
    return ::testing::AssertionSuccess();
}

}  // namespace qmtest
