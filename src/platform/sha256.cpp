#include "platform/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <new>

namespace vrn {

namespace {

EVP_MD_CTX* Context(const std::unique_ptr<void, Sha256::ContextFree>& context) {
    return static_cast<EVP_MD_CTX*>(context.get());
}

// A context that cannot be had or set up is a shortage of memory as far as a caller can act.
EVP_MD_CTX* NewContext() {
    EVP_MD_CTX* pContext = EVP_MD_CTX_new();
    if (pContext == nullptr) {
        throw std::bad_alloc();
    }
    return pContext;
}

}  // namespace

void Sha256::ContextFree::operator()(void* pContext) const {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(pContext));
}

// The context is made with the first byte: a digest that is never fed costs nothing, and the
// library is not even set up by a job that keeps no list.
Sha256::Sha256() = default;

void Sha256::Start() {
    // The digest needs none of the system's OpenSSL configuration (engines, providers of its
    // own), whose loading would cost memory and start-up time.
    static const bool bInitialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    if (!bInitialised) {
        throw std::bad_alloc();
    }
    m_context.reset(NewContext());
    if (EVP_DigestInit_ex(Context(m_context), EVP_sha256(), nullptr) != 1) {
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() = default;

Sha256::Sha256(const Sha256& other) {
    if (!other.m_context) {
        return;
    }
    m_context.reset(NewContext());
    if (EVP_MD_CTX_copy_ex(Context(m_context), Context(other.m_context)) != 1) {
        throw std::bad_alloc();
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
    if (EVP_DigestUpdate(Context(m_context), data.data(), data.size()) != 1) {
        throw std::bad_alloc();
    }
}

Sha256Digest Sha256::Digest() const {
    Sha256 copy(*this);
    if (!copy.m_context) {
        copy.Start();
    }
    Sha256Digest digest{};
    unsigned nLength = 0;
    if (EVP_DigestFinal_ex(Context(copy.m_context), digest.data(), &nLength) != 1 ||
        nLength != digest.size()) {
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
