#pragma once

#include <string_view>

namespace vrn {

// Puts /dev/null under each standard descriptor (input, output, error) that is not open: the
// first file a job opens would take its number otherwise, and answers would be read from a piece.
void OpenMissingStandardFiles();

// Writes every byte to an open descriptor (standard output or error: a terminal, a pipe or a
// file). FALSE when a write fails; errno then tells why.
bool WriteAllTo(int fd, std::string_view bytes);

}  // namespace vrn
