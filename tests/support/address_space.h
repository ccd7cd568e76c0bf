#pragma once

#include <cstddef>

namespace vrn::test {

// Lets this process map at most nMoreKiB beyond what it maps now (RLIMIT_AS), so that a larger
// allocation fails. For a forked child of a test; not under AddressSanitizer, which maps far
// more. FALSE when the limit cannot be set.
bool LimitAddressSpace(std::size_t nMoreKiB);

}  // namespace vrn::test
