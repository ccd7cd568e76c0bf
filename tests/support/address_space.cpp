#include "support/address_space.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace vrn::test {

bool LimitAddressSpace(std::size_t nMoreKiB) {
    std::ifstream status("/proc/self/status");
    std::size_t nKiB = 0;
    for (std::string strLine; std::getline(status, strLine);) {
        if (strLine.rfind("VmSize:", 0) == 0) {
            nKiB = std::stoul(strLine.substr(7));
        }
    }
    if (nKiB == 0) {
        return false;
    }
    const rlim_t nLimit = (nKiB + nMoreKiB) * 1024;
    const struct rlimit limit { nLimit, nLimit };
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace vrn::test
