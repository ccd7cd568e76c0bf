#include "platform/md5.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <new>

namespace vrn {

namespace {

EVP_MD_CTX* Context(const std::unique_ptr<void, Md5::ContextFree>& context) {
    return static_cast<EVP_MD_CTX*>(context.get());
}

// As for SHA-256: a context that cannot be had is a shortage of memory as far as a caller can
// act, and the system's OpenSSL configuration is never loaded.
EVP_MD_CTX* NewContext() {
    static const bool bInitialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    EVP_MD_CTX* pContext = bInitialised ? EVP_MD_CTX_new() : nullptr;
    if (pContext == nullptr) {
        throw std::bad_alloc();
    }
    return pContext;
}

}  // namespace

void Md5::ContextFree::operator()(void* pContext) const {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(pContext));
}

Md5::Md5() : m_context(NewContext()) {
    Reset();
}

Md5::~Md5() = default;

void Md5::Reset() {
    if (EVP_DigestInit_ex(Context(m_context), EVP_md5(), nullptr) != 1) {
        throw std::bad_alloc();
    }
}

void Md5::Update(std::span<const std::byte> data) {
    if (!data.empty() && EVP_DigestUpdate(Context(m_context), data.data(), data.size()) != 1) {
        throw std::bad_alloc();
    }
}

Md5Digest Md5::Digest() const {
    const std::unique_ptr<void, ContextFree> copy(NewContext());
    if (EVP_MD_CTX_copy_ex(Context(copy), Context(m_context)) != 1) {
        throw std::bad_alloc();
    }
    Md5Digest digest{};
    unsigned nLength = 0;
    if (EVP_DigestFinal_ex(Context(copy), digest.data(), &nLength) != 1 ||
        nLength != digest.size()) {
        throw std::bad_alloc();
    }
    return digest;
}

Md5Digest Md5Of(std::span<const std::byte> data) {
    Md5 md5;
    md5.Update(data);
    return md5.Digest();
}

}  // namespace vrn
