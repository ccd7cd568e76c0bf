/*
 * A full comparison settles equality, and the scan for an offset runs only after a mismatch.
 */
#include "support/same_bytes.h"

namespace vrn::test {

::testing::AssertionResult SameBytes(const std::string& strActual, const std::string& strExpected) {
    if (strActual == strExpected) {
        return ::testing::AssertionSuccess();
    }
    std::size_t i = 0;
    // Stops at the shorter size when one string begins the other: "abc" against "abcd" gives 3.
    while (i < strActual.size() && i < strExpected.size() && strActual[i] == strExpected[i]) {
        ++i;
    }
    return ::testing::AssertionFailure() << strActual.size() << " bytes against "
                                         << strExpected.size() << ", first difference at " << i;
}

}  // namespace vrn::test
