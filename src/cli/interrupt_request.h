#pragma once

#include <signal.h>

namespace vrn::cli {

// Ctrl+C while a job runs: the handler only notes the press, the job collects it between chunks
// or at a question. Outside a job Ctrl+C ends the program as usual. The note lives in a signal
// handler's storage, the one place where the program keeps process-wide state.
class InterruptCatcher {
  public:
    // Installs the handler; the previous disposition comes back with the destructor.
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  private:
    struct sigaction m_previous {};
};

// Whether Ctrl+C was pressed since the last call; several presses count as one request.
bool TakeInterruptRequest();
// How many presses arrived in all, to tell a press during a wait from one before it.
unsigned InterruptCount();

}  // namespace vrn::cli
