#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrn::test {

// What happens to the files of one folder from now on, as the kernel reports it (inotify):
// how often a name is opened, and how often another file is renamed over it.
class FolderEvents {
  public:
    explicit FolderEvents(const std::string& strFolder);
    ~FolderEvents();
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // FALSE when the kernel gives no watch here (the tests then skip).
    bool Watching() const { return m_wd >= 0; }
    int Opens(std::string_view name);
    int Replacements(std::string_view name);

  private:
    int Count(std::uint32_t nMask, std::string_view name);

    int m_fd = -1;
    int m_wd = -1;
    std::vector<std::pair<std::uint32_t, std::string>> m_events;
};

}  // namespace vrn::test
