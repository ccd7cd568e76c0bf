#pragma once

#include <sys/resource.h>

namespace vrn::test {

// Keeps the process from opening more than nFree further descriptors until it is lifted or
// dropped.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(int nFree);
    ~DescriptorLimit() { Lift(); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool IsSet() const { return m_bSet; }
    void Lift();

  private:
    struct rlimit m_saved {};
    bool m_bSet = false;
};

}  // namespace vrn::test
