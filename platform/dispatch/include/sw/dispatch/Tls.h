#pragma once
// Encrypted transport of the call protocol: TLS 1.3 through OpenSSL, for the server (its certificate and key)
// and for every client (how it checks the server's certificate). A connection without TLS speaks the frames
// in clear, as before; both sides must agree, there is no negotiation.
#include <string>

#include "sw/dispatch/Export.h"

namespace sw {

// The server's side: a PEM certificate (chain) file and its PEM private key. Empty: plain TCP.
struct SW_DISPATCH_EXPORT TlsServerOptions {
  std::string certFile;
  std::string keyFile;
  bool Enabled() const { return !certFile.empty(); }
};

// A client's side. With `enabled` the connection speaks TLS 1.3 and refuses a server that fails the checks:
// - `caFile`: the server's certificate must chain to a certificate of this PEM file and name the host
//   connected to (or `serverName`) as its DNS name or IP address;
// - `pin`: the SHA-256 fingerprint of the server's own certificate (64 hexadecimal digits, colons and a
//   "sha256:" prefix allowed); the certificate must be exactly that one;
// - both: both checks; neither: the system's trusted certificate authorities and the host name.
struct SW_DISPATCH_EXPORT TlsClientOptions {
  bool enabled = false;
  std::string caFile;
  std::string pin;
  std::string serverName;  // the name the certificate must carry; empty: the host connected to
};

// The SHA-256 fingerprint of the first certificate of a PEM file, as 64 lowercase hexadecimal digits (what
// TlsClientOptions::pin takes). Raises sw::Error when the file holds no certificate.
SW_DISPATCH_EXPORT std::string CertificateFingerprint(const std::string& pemFile);

// A pin as written by people (colons, blanks, upper case, "sha256:" prefix) in the form
// CertificateFingerprint gives; raises sw::Error when it is not 64 hexadecimal digits.
SW_DISPATCH_EXPORT std::string NormalizeFingerprint(const std::string& pin);

}  // namespace sw
