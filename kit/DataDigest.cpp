#include "kit/DataDigest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace bw::data {

QByteArray sha256Hex(QByteArrayView data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    // In pieces, so that no size is narrowed on its way into the library.
    constexpr qsizetype kPiece = qsizetype(1) << 30;
    for (qsizetype offset = 0; ok && offset < data.size(); offset += kPiece)
        ok = EVP_DigestUpdate(ctx.get(), data.data() + offset, size_t(std::min(kPiece, data.size() - offset))) == 1;
    // Only an allocation failure inside OpenSSL gets here; no digest matches an empty text.
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length)).toHex();
}

} // namespace bw::data
