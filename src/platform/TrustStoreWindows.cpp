// Platform layer, Windows: the ROOT system store (CertOpenSystemStoreW).
#include "platform/WindowsApi.h"

#include <wincrypt.h>

// OpenSSL's headers undo the names wincrypt.h defines for its own types.
#include "platform/TrustStore.h"

namespace tarntools::platform {

bool addSystemTrustedCertificates(X509_STORE* store)
{
    HCERTSTORE system = CertOpenSystemStoreW(0, L"ROOT");
    if (system == nullptr)
        return false;
    PCCERT_CONTEXT certificate = nullptr;
    while ((certificate = CertEnumCertificatesInStore(system, certificate)) != nullptr) {
        const unsigned char* der = certificate->pbCertEncoded;
        X509* parsed = d2i_X509(nullptr, &der, static_cast<long>(certificate->cbCertEncoded));
        // One the parser cannot read is left out: it could not anchor a chain.
        if (parsed != nullptr) {
            X509_STORE_add_cert(store, parsed);
            X509_free(parsed);
        }
    }
    CertCloseStore(system, 0);
    return true;
}

} // namespace tarntools::platform
