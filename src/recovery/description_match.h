#pragma once

#include <functional>

#include "recovery/par2_packets.h"

namespace vrn {

class File;

enum class DescriptionMatch { Same, Differs, Stopped };

// Compares an open file with what a recovery set's file description tells of it: its length,
// the MD5 of its first 16 KiB (a quick first test), then that of the whole file. Reads from
// offsets, so the file's position stays where it was; a file that cannot be read differs.
// keepGoing is asked every few MiB; FALSE stops the comparison.
DescriptionMatch MatchDescription(const File& file, const par2::FileDescription& description,
                                  const std::function<bool()>& keepGoing = {});

}  // namespace vrn
