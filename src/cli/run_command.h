#pragma once

namespace vrn::cli {

// vrn-cli as a whole once the process is set up: reads the command line, runs the job or the
// check it asks for on the terminal's descriptors and gives the exit status.
int RunCommandLine(int argc, const char* const* argv);

}  // namespace vrn::cli
