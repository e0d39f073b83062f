// Platform layer, POSIX: OpenSSL's default locations of trusted certificates.
#include "platform/TrustStore.h"

namespace tarntools::platform {

bool addSystemTrustedCertificates(X509_STORE* store)
{
    return X509_STORE_set_default_paths(store) == 1;
}

} // namespace tarntools::platform
