#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vrn::test {

// Compares byte strings too long to print: on a difference, the sizes and the first offset
// where they differ.
::testing::AssertionResult SameBytes(const std::string& strActual, const std::string& strExpected);

}  // namespace vrn::test
