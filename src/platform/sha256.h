#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vrn {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A running SHA-256 digest through OpenSSL (which takes the CPU's SHA instructions where there
// are any). A copy carries on from the same state, so a caller can keep the state of a point it
// may have to return to.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256& other);
    Sha256(Sha256&&) noexcept = default;
    Sha256& operator=(Sha256&&) noexcept = default;

    void Update(std::span<const std::byte> data);
    // The digest of what was added so far; the running state is kept.
    Sha256Digest Digest() const;

    struct ContextFree {
        void operator()(void* pContext) const;
    };

  private:
    void Start();

    std::unique_ptr<void, ContextFree> m_context;  // none until the first byte
};

// 64 lower-case hex digits.
std::string DigestHex(const Sha256Digest& digest);

}  // namespace vrn
