// Certificates made in the test, with the crypto library: an authority of the test's own and
// server certificates it issues, each for the names and the validity a case needs (a wrong
// name, an expired one, one from an authority nobody trusts).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zem::test {

struct PemPair {
    std::string certificate;  // PEM
    std::string key;          // PEM, unencrypted
};

struct CertificateRequest {
    std::vector<std::string> names;     // subject alternative names: "IP:127.0.0.1", "DNS:x"
    std::chrono::hours validFrom{-24};  // relative to now
    std::chrono::hours validUntil{24 * 30};
};

class TestAuthority {
  public:
    explicit TestAuthority(const std::string& commonName);
    // The authority's own certificate: what a client that trusts it is given.
    const std::string& RootPem() const { return root_.certificate; }
    // A server certificate signed by this authority.
    PemPair Issue(const CertificateRequest& request) const;

  private:
    PemPair root_;
};

}  // namespace zem::test
