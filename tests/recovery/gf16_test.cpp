#include "recovery/gf16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/md5.h"
#include "recovery/parity_round.h"
#include "recovery/repair.h"

namespace vrn {
namespace {

TEST(Gf16, KnownProducts) {
    struct Case {
        std::uint16_t a, b, product;
    };
    // x^16 = x^12 + x^3 + x + 1 (0x100B) in this field.
    const Case cases[] = {
        {0, 1234, 0}, {1, 0xBEEF, 0xBEEF}, {2, 0x8000, 0x100B}, {0x8000, 4, 0x2016}, {3, 3, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gf16::Mul(c.a, c.b), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(gf16::Mul(c.b, c.a), c.product);
    }
    for (std::uint32_t a : {1U, 2U, 3U, 0x100BU, 0xFFFFU, 12345U}) {
        EXPECT_EQ(
            gf16::Mul(static_cast<std::uint16_t>(a), gf16::Inverse(static_cast<std::uint16_t>(a))),
            1);
    }
    EXPECT_EQ(gf16::Exp(0), 1);
    EXPECT_EQ(gf16::Exp(65535), 1);  // the group's order
    EXPECT_EQ(gf16::Exp(16), 0x100B);
}

TEST(Gf16, InputConstantsSkipTheFactorsOf65535) {
    const std::uint32_t logs[] = {1, 2, 4, 7, 8, 11, 13, 14, 16, 19, 22, 23, 26, 28, 29, 31, 32};
    for (std::uint32_t n = 0; n < std::size(logs); ++n) {
        EXPECT_EQ(gf16::InputLog(n), logs[n]) << n;
        EXPECT_EQ(gf16::InputConstant(n), gf16::Exp(logs[n]));
    }
    EXPECT_EQ(gf16::InputConstant(0), 2);
    EXPECT_EQ(gf16::InputConstant(3), 128);
    EXPECT_EQ(gf16::InputConstant(8), 0x100B);
    EXPECT_NO_THROW(gf16::InputLog(32767));
    EXPECT_THROW(gf16::InputLog(32768), std::out_of_range);
    // c^e by logarithms agrees with repeated products.
    std::uint16_t power = 1;
    for (std::uint32_t e = 0; e < 20; ++e) {
        EXPECT_EQ(gf16::Coefficient(5, e), power) << e;
        power = gf16::Mul(power, gf16::InputConstant(5));
    }
}

TEST(Gf16, RegionProductIsTheWordByWordProduct) {
    for (const std::size_t nBytes : {2UL, 62UL, 4096UL, 100002UL}) {
        std::vector<std::uint16_t> src(nBytes / 2), dst(nBytes / 2), expected(nBytes / 2);
        for (std::size_t n = 0; n < src.size(); ++n) {
            src[n] = static_cast<std::uint16_t>(n * 2654435761U);
            dst[n] = static_cast<std::uint16_t>(n * 40503U + 7);
            expected[n] = static_cast<std::uint16_t>(dst[n] ^ gf16::Mul(src[n], 0x1234));
        }
        gf16::MulAddRegion(reinterpret_cast<const std::byte*>(src.data()),
                           reinterpret_cast<std::byte*>(dst.data()), 0x1234, nBytes);
        EXPECT_EQ(dst, expected) << nBytes;
    }
}

TEST(Gf16, MatrixInverse) {
    // A 3 x 3 system of the format's kind: rows are exponents, columns input constants.
    const std::size_t k = 3;
    std::vector<std::uint16_t> matrix(k * k);
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t m = 0; m < k; ++m) {
            matrix[j * k + m] = gf16::Coefficient(static_cast<std::uint32_t>(m * 5 + 1),
                                                  static_cast<std::uint32_t>(j + 3));
        }
    }
    const auto inverse = InvertMatrix(matrix, k);
    ASSERT_TRUE(inverse);
    for (std::size_t r = 0; r < k; ++r) {
        for (std::size_t c = 0; c < k; ++c) {
            std::uint16_t sum = 0;
            for (std::size_t n = 0; n < k; ++n) {
                sum ^= gf16::Mul(matrix[r * k + n], (*inverse)[n * k + c]);
            }
            EXPECT_EQ(sum, r == c ? 1 : 0);
        }
    }
    EXPECT_FALSE(InvertMatrix({1, 2, 1, 2}, 2));  // two equal rows
}

TEST(Md5, KnownDigests) {
    const auto hex = [](const Md5Digest& digest) {
        std::string text;
        for (const std::uint8_t byte : digest) {
            text += "0123456789abcdef"[byte >> 4];
            text += "0123456789abcdef"[byte & 15];
        }
        return text;
    };
    EXPECT_EQ(hex(Md5Of({})), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string abc = "abc";
    EXPECT_EQ(hex(Md5Of(std::as_bytes(std::span(abc)))), "900150983cd24fb0d6963f7d28e17f72");
    Md5 running;
    running.Update(std::as_bytes(std::span(abc)).first(1));
    running.Update(std::as_bytes(std::span(abc)).subspan(1));
    EXPECT_EQ(hex(running.Digest()), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace vrn
