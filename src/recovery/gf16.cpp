#include "recovery/gf16.h"

// gf-complete is a C library whose header declares no C linkage of its own.
extern "C" {
#include <gf_complete.h>
}

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

namespace vrn::gf16 {

namespace {

constexpr std::uint32_t kOrder = 65535;  // of the multiplicative group

struct Field {
    gf_t gf{};
    std::vector<std::uint16_t> exp;  // 2^n for n in [0, 65535)
    std::vector<std::uint32_t> inputLogs;

    Field() {
        // gf-complete's default field for w = 16 is 0x1100B, the one the format prescribes.
        if (gf_init_easy(&gf, 16) == 0) {
            throw std::runtime_error("gf-complete cannot set up GF(2^16)");
        }
        exp.resize(kOrder);
        std::uint32_t value = 1;
        for (std::uint32_t n = 0; n < kOrder; ++n) {
            exp[n] = static_cast<std::uint16_t>(value);
            value = gf.multiply.w32(&gf, value, 2);
        }
        // Every input slice gets its own constant; 32768 is the most a set may have.
        for (std::uint32_t n = 1; inputLogs.size() < 32768; ++n) {
            if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0) {
                inputLogs.push_back(n);
            }
        }
    }
    ~Field() { gf_free(&gf, 1); }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;
};

Field& TheField() {
    static Field field;
    return field;
}

}  // namespace

std::uint16_t Mul(std::uint16_t a, std::uint16_t b) {
    Field& field = TheField();
    return static_cast<std::uint16_t>(field.gf.multiply.w32(&field.gf, a, b));
}

std::uint16_t Inverse(std::uint16_t a) {
    Field& field = TheField();
    return static_cast<std::uint16_t>(field.gf.inverse.w32(&field.gf, a));
}

std::uint16_t Exp(std::uint32_t n) {
    return TheField().exp[n % kOrder];
}

std::uint32_t InputLog(std::uint32_t nInput) {
    const std::vector<std::uint32_t>& logs = TheField().inputLogs;
    if (nInput >= logs.size()) {
        throw std::out_of_range("more than 32768 input slices");
    }
    return logs[nInput];
}

std::uint16_t InputConstant(std::uint32_t nInput) {
    return Exp(InputLog(nInput));
}

std::uint16_t Coefficient(std::uint32_t nInput, std::uint32_t nExponent) {
    const std::uint64_t n = static_cast<std::uint64_t>(InputLog(nInput)) * nExponent;
    return Exp(static_cast<std::uint32_t>(n % kOrder));
}

void MulAddRegion(const std::byte* pSrc, std::byte* pDst, std::uint16_t c, std::size_t nBytes) {
    if (c == 0 || nBytes == 0) {
        return;
    }
    Field& field = TheField();
    // gf-complete takes an int count: long regions go in parts.
    constexpr std::size_t kPart = std::size_t{1} << 30;
    for (std::size_t nDone = 0; nDone < nBytes; nDone += kPart) {
        const std::size_t nCount = std::min(kPart, nBytes - nDone);
        // gf-complete's interface is not const-correct; it only reads the source.
        field.gf.multiply_region.w32(&field.gf, const_cast<std::byte*>(pSrc + nDone), pDst + nDone,
                                     c, static_cast<int>(nCount), 1);
    }
}

}  // namespace vrn::gf16
