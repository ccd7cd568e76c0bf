#include "support/folder_events.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace vrn::test {

FolderEvents::FolderEvents(const std::string& strFolder)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd >= 0) {
        // The kernel merges an event into an identical one just before it: with the closes
        // watched too, every open stands on its own.
        m_wd = ::inotify_add_watch(m_fd, strFolder.c_str(), IN_OPEN | IN_CLOSE | IN_MOVED_TO);
    }
}

FolderEvents::~FolderEvents() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int FolderEvents::Opens(std::string_view name) {
    return Count(IN_OPEN, name);
}

int FolderEvents::Replacements(std::string_view name) {
    return Count(IN_MOVED_TO, name);
}

int FolderEvents::Count(std::uint32_t nMask, std::string_view name) {
    // The kernel queues an event before the call that caused it returns, so everything done
    // so far is there to read.
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t n = 0;
    while (m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t nAt = 0; nAt < n;) {
            inotify_event event;
            std::memcpy(&event, buffer + nAt, sizeof event);
            const char* pszName = buffer + nAt + sizeof(inotify_event);
            m_events.emplace_back(
                event.mask, event.len > 0 ? std::string(pszName, ::strnlen(pszName, event.len))
                                          : std::string());
            nAt += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    int nCount = 0;
    for (const auto& [nEventMask, strName] : m_events) {
        nCount += (nEventMask & nMask) != 0 && strName == name ? 1 : 0;
    }
    return nCount;
}

}  // namespace vrn::test
