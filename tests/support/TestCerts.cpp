#include "TestCerts.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace sw::test {

namespace {

// Deleters let Key and Cert free their OpenSSL objects on every exit path, including when Check
// throws partway through.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("making a test certificate: ") + what);
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  // X509_add_ext keeps its own copy, so the extension built here is freed right after, whether or
  // not adding it succeeded.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `name`, valid from yesterday for ten years, signed by the issuer (itself when null).
Cert NewCert(const char* name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool authority,
             long serial) {
  Cert cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The version field is zero-based: 2 marks an X.509 v3 certificate, which the extensions added
  // below need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // notBefore lies one day (86,400 s) in the past so a slightly skewed clock still accepts it;
  // notAfter lies 10 × 365 × 86,400 = 315,360,000 s ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1,
                             -1, 0);
  // With no issuer the certificate signs itself: its issuer name is its own subject, and its own
  // key signs it below.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (authority) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  Check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "signature");
  return cert;
}

void WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "file");
  // A non-null cert selects the certificate form; otherwise the key is written unencrypted, with
  // no cipher and no passphrase.
  const bool ok = cert != nullptr ? PEM_write_X509(f, cert) == 1
                                  : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // The file is closed before Check, so a failed write does not leave the handle open.
  std::fclose(f);
  Check(ok, "PEM");
}

std::string Fingerprint(X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  Check(X509_digest(cert, EVP_sha256(), digest, &size) == 1, "digest");
  static const char* hex = "0123456789abcdef";
  std::string text;
  // Each digest byte becomes two lowercase digits, high nibble first: 0xA7 gives "a7", so a
  // 32-byte SHA-256 digest yields 64 characters.
  for (unsigned i = 0; i < size; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

TestCertificates Make() {
  TestCertificates c;
  std::string pattern = "/tmp/sw-tls-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the created directory's
  // path.
  Check(mkdtemp(pattern.data()) != nullptr, "directory");
  c.dir = pattern;
  c.caFile = c.dir + "/ca.pem";
  c.certFile = c.dir + "/server.pem";
  c.keyFile = c.dir + "/server.key";
  c.otherCaFile = c.dir + "/other-ca.pem";
  c.otherCertFile = c.dir + "/other-server.pem";
  c.otherKeyFile = c.dir + "/other-server.key";

  Key caKey = NewKey(), serverKey = NewKey(), otherCaKey = NewKey(), otherKey = NewKey();
  Cert ca = NewCert("staffwatch test CA", caKey.get(), nullptr, nullptr, true, 1);
  Cert server = NewCert("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), false, 2);
  // This authority has the same subject name and serial as the first one, so the two authorities
  // differ only in key and therefore in signatures.
  Cert otherCa = NewCert("staffwatch test CA", otherCaKey.get(), nullptr, nullptr, true, 1);
  Cert other = NewCert("127.0.0.1", otherKey.get(), otherCa.get(), otherCaKey.get(), false, 2);
  WritePem(c.caFile, ca.get(), nullptr);
  WritePem(c.certFile, server.get(), nullptr);
  WritePem(c.keyFile, nullptr, serverKey.get());
  WritePem(c.otherCaFile, otherCa.get(), nullptr);
  WritePem(c.otherCertFile, other.get(), nullptr);
  WritePem(c.otherKeyFile, nullptr, otherKey.get());
  c.fingerprint = Fingerprint(server.get());
  return c;
}

}  // namespace

const TestCertificates& MakeTestCertificates() {
  // The files go with the process.
  struct Owned {
    TestCertificates certificates = Make();
    ~Owned() {
      std::error_code ignored;
      std::filesystem::remove_all(certificates.dir, ignored);
    }
  };
  // A function-local static is built on the first call and destroyed at normal process exit, when
  // ~Owned removes the directory; the error_code overload keeps a failed removal from throwing
  // during exit.
  static const Owned owned;
  return owned.certificates;
}

}  // namespace sw::test
