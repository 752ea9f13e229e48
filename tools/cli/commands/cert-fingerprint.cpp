#include <ostream>

#include "Cli.h"
#include "sw/core/Error.h"
#include "sw/dispatch/Tls.h"

namespace {

// Prints the SHA-256 fingerprint of a PEM certificate, the text clients pin with --tls-pin (or the session's
// AppServerTlsPin).
int RunCertFingerprint(sw::cli::CliContext& ctx) {
  if (ctx.args.size() != 1) {
    ctx.err << "usage: staffwatch-cli cert-fingerprint CERT.pem\n";
    return sw::cli::kExitUsage;
  }
  try {
    ctx.out << "sha256:" << sw::CertificateFingerprint(ctx.args[0]) << "\n";
    return sw::cli::kExitOk;
  } catch (const sw::Error& e) {
    ctx.err << "cert-fingerprint: " << e.what() << "\n";
    return sw::cli::kExitFailure;
  }
}

sw::cli::CliCommand reg{"cert-fingerprint", "cert-fingerprint CERT.pem",
                        "prints the SHA-256 fingerprint of the server's certificate, to pin with --tls-pin",
                        &RunCertFingerprint};

}  // namespace
