// vrn-cli: the split and merge engines in a terminal, for scripts, servers and tests.
#include <signal.h>

#include "cli/run_command.h"
#include "platform/standard_files.h"
#include "platform/translation.h"

int main(int argc, char** argv) {
    vrn::InitTranslation(vrn::LocaleDir().c_str());
    // A reader that goes away must not kill a job half done; writes then just fail.
    signal(SIGPIPE, SIG_IGN);
    vrn::OpenMissingStandardFiles();
    return vrn::cli::RunCommandLine(argc, argv);
}
