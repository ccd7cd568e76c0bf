#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vrn {

using Md5Digest = std::array<std::uint8_t, 16>;

// A running MD5 digest through OpenSSL's EVP interface, for formats that name their data by
// MD5 (the PAR 2.0 recovery files); not for anything that needs a secure hash.
class Md5 {
  public:
    Md5();
    ~Md5();
    Md5(Md5&&) noexcept = default;
    Md5& operator=(Md5&&) noexcept = default;
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(std::span<const std::byte> data);
    void Update(std::span<const std::uint8_t> data) { Update(std::as_bytes(data)); }
    // The digest of what was added so far; the running state is kept.
    Md5Digest Digest() const;
    // Starts again from nothing.
    void Reset();

    struct ContextFree {
        void operator()(void* pContext) const;
    };

  private:
    std::unique_ptr<void, ContextFree> m_context;
};

Md5Digest Md5Of(std::span<const std::byte> data);

}  // namespace vrn
