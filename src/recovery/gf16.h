#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::gf16 {

// Arithmetic in GF(2^16) with the polynomial x^16 + x^12 + x^3 + x + 1 (0x1100B), the field the
// PAR 2.0 recovery files are computed in; region products through gf-complete.

std::uint16_t Mul(std::uint16_t a, std::uint16_t b);
std::uint16_t Inverse(std::uint16_t a);  // a != 0
// 2 to the power n.
std::uint16_t Exp(std::uint32_t n);
// c_i^e for the input slice numbered i (0 for the first) and the recovery exponent e.
std::uint16_t Coefficient(std::uint32_t nInput, std::uint32_t nExponent);
// The input slice constant c_i = 2^n_i (i from 0): n_0 = 1, n_1 = 2, n_2 = 4, 7, 8, ... the
// exponents divisible by none of 3, 5, 17 and 257.
std::uint32_t InputLog(std::uint32_t nInput);
std::uint16_t InputConstant(std::uint32_t nInput);

// dst ^= c * src, word by word on little-endian 16-bit words. nBytes is even; src and dst are
// aligned alike modulo 16 (gf-complete's rule for its vector code).
void MulAddRegion(const std::byte* pSrc, std::byte* pDst, std::uint16_t c, std::size_t nBytes);

}  // namespace vrn::gf16
