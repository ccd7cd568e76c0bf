#include "cli/interrupt_request.h"

#include <atomic>

namespace vrn::cli {

namespace {

std::atomic<bool> g_bPending{false};
std::atomic<unsigned> g_nCount{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

extern "C" void OnInterrupt(int /*nSignal*/) {
    g_nCount.fetch_add(1);
    g_bPending.store(true);
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    sigaction(SIGINT, nullptr, &m_previous);
    if (m_previous.sa_handler == SIG_IGN) {
        // Started to ignore Ctrl+C (a background job of a shell): keep it that way.
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // File reads and writes go on after a press; the answer reader waits with ppoll, which a
    // signal always interrupts.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_previous);
}

InterruptCatcher::~InterruptCatcher() {
    sigaction(SIGINT, &m_previous, nullptr);
}

bool TakeInterruptRequest() {
    return g_bPending.exchange(false);
}

unsigned InterruptCount() {
    return g_nCount.load();
}

}  // namespace vrn::cli
