#pragma once

#include <cstddef>
#include <functional>

namespace vrn::test {

// Lets this process map at most nMoreKiB beyond what it maps now (RLIMIT_AS), so that a larger
// allocation fails. For a forked child of a test; not under AddressSanitizer, which maps far
// more. FALSE when the limit cannot be set.
bool LimitAddressSpace(std::size_t nMoreKiB);

// Runs body in a forked child after prepare, then under that limit: the exit status body returns
// (2 when the limit cannot be set), or -1 when the child did not exit.
int ExitStatusWithin(std::size_t nMoreKiB, const std::function<void()>& prepare,
                     const std::function<int()>& body);

}  // namespace vrn::test
