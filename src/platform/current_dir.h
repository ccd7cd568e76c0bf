/*
 * Access to the process-wide working directory, with failure told by the return value.
 */
#pragma once

#include <optional>
#include <string>

namespace vrn {

std::optional<std::string> GetCurrentDir();
bool SetCurrentDir(const std::string& strPath);

}  // namespace vrn
