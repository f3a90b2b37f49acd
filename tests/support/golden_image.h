// Golden pictures: a frame compared pixel for pixel with a PNG kept in the
// repository. QM_REFRESH_GOLDEN=1 rewrites the PNG instead (look at it before
// committing). A picture that differs is written to <name>.actual.png in the
// test's working folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster/surface.h"
#include "tests/support/png_file.h"

namespace qmtest {

// The top-left width x height pixels of a 16-bit surface as RGB.
RgbImage ToRgb(const plat::raster::Surface& surface, int width, int height);
// The rectangle of the image at (left, top); empty when it does not lie
// wholly within the image.
RgbImage PartOf(const RgbImage& image, int left, int top, int width, int height);

// Compares the picture with the golden PNG at the path below the repository
// root ("tests/graphics/golden/text_styles.png").
::testing::AssertionResult MatchesGolden(const RgbImage& actual, const std::string& relativePath);

// Compares bytes with the fuzz seed fuzz/corpus/<target>/<name> of the
// repository; QM_REFRESH_GOLDEN=1 writes the seed instead.
::testing::AssertionResult MatchesFuzzSeed(const std::string& target, const std::string& name,
                                           std::string_view bytes);
inline ::testing::AssertionResult MatchesFuzzSeed(const std::string& target, const std::string& name,
                                                  const std::vector<uint8_t>& bytes) {
    return MatchesFuzzSeed(target, name,
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace qmtest
