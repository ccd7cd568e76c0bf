/*
 * Runs test code in a forked child whose address space is capped, so the parent keeps its own
 * limits. The child prepares first, then sets the cap, and the body's result becomes its exit
 * status.
 */
#include "support/address_space.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vrn::test {

bool LimitAddressSpace(std::size_t nMoreKiB) {
    std::ifstream status("/proc/self/status");
    std::size_t nKiB = 0;
    for (std::string strLine; std::getline(status, strLine);) {
        if (strLine.rfind("VmSize:", 0) == 0) {
            // stoul skips the blanks before the number and stops at the unit, kB.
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

int ExitStatusWithin(std::size_t nMoreKiB, const std::function<void()>& prepare,
                     const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        // Runs before the size is measured, so what it maps does not count against nMoreKiB.
        prepare();
        ::_exit(LimitAddressSpace(nMoreKiB) ? body() : 2);
    }
    int nStatus = 0;
    if (::waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus)) {
        return -1;
    }
    return WEXITSTATUS(nStatus);
}

}  // namespace vrn::test
