#pragma once
// Certificates for the TLS tests and benchmarks, made afresh at run time with OpenSSL (no private key is kept
// in the repository): a certificate authority, a server certificate it signed for 127.0.0.1 and localhost,
// and a second, unrelated authority whose certificates the server's must fail against.
#include <string>

namespace sw::test {

struct TestCertificates {
  std::string dir;            // where the PEM files are
  std::string caFile;         // the authority that signed the server's certificate
  std::string certFile;       // the server's certificate
  std::string keyFile;        // the server's private key
  std::string otherCaFile;    // an authority that signed nothing of the server's
  std::string otherCertFile;  // a certificate of the other authority, for 127.0.0.1 as well
  std::string otherKeyFile;
  std::string fingerprint;  // SHA-256 of the server's certificate (64 lowercase hexadecimal digits)
};

// Makes the files in a new temporary directory once per process (removed when it exits) and returns them.
const TestCertificates& MakeTestCertificates();

}  // namespace sw::test
