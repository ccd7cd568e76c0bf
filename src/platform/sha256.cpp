// OpenSSL's own SHA-256 functions, not its EVP interface: they take the same CPU instructions
// (chosen when the library loads), but need none of the providers that EVP sets up first, which
// would double what a job with a checksum list keeps in memory.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/sha256.h"

#include <openssl/sha.h>

#include <new>

namespace vrn {

namespace {

SHA256_CTX* Context(const std::unique_ptr<void, Sha256::ContextFree>& context) {
    return static_cast<SHA256_CTX*>(context.get());
}

}  // namespace

void Sha256::ContextFree::operator()(void* pContext) const {
    delete static_cast<SHA256_CTX*>(pContext);
}

// The context is made with the first byte: a digest that is never fed costs nothing.
Sha256::Sha256() = default;

void Sha256::Start() {
    auto context = std::make_unique<SHA256_CTX>();
    if (SHA256_Init(context.get()) != 1) {
        throw std::bad_alloc();
    }
    m_context.reset(context.release());
}

Sha256::~Sha256() = default;

Sha256::Sha256(const Sha256& other) {
    if (other.m_context) {
        m_context.reset(new SHA256_CTX(*Context(other.m_context)));
    }
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other) {
        Sha256 copy(other);
        m_context = std::move(copy.m_context);
    }
    return *this;
}

void Sha256::Update(std::span<const std::byte> data) {
    if (data.empty()) {
        return;
    }
    if (!m_context) {
        Start();
    }
    if (SHA256_Update(Context(m_context), data.data(), data.size()) != 1) {
        throw std::bad_alloc();
    }
}

Sha256Digest Sha256::Digest() const {
    SHA256_CTX context{};
    if (m_context) {
        context = *Context(m_context);
    } else if (SHA256_Init(&context) != 1) {
        throw std::bad_alloc();
    }
    Sha256Digest digest{};
    if (SHA256_Final(digest.data(), &context) != 1) {
        throw std::bad_alloc();
    }
    return digest;
}

std::string DigestHex(const Sha256Digest& digest) {
    constexpr const char* kHex = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

}  // namespace vrn
