// Platform layer: the system's trusted root certificates, against which a TLS
// client checks a server by default.
#pragma once

#include <openssl/x509.h>

namespace tarntools::platform {

// Adds the system's trusted certificates to the OpenSSL store: on POSIX the
// distribution's store where OpenSSL looks by default (/etc/ssl/certs on
// Debian, SSL_CERT_FILE and SSL_CERT_DIR when set); on Windows the ROOT
// system store through CryptoAPI, never a folder named when OpenSSL was
// built (on Windows such a folder need not exist, and anyone may create it).
// False when the system's store cannot be read; an empty store is no failure
// (every certificate is then refused by the check).
bool addSystemTrustedCertificates(X509_STORE* store);

} // namespace tarntools::platform
