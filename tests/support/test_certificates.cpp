#include "tests/support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace zem::test {
namespace {

struct Freer {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer>;
using Certificate = std::unique_ptr<X509, Freer>;
using Bio = std::unique_ptr<BIO, Freer>;

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key NewKey() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Check(key != nullptr, "key generation");
    return key;
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string KeyPem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "key PEM");
    return BioText(bio.get());
}

std::string CertificatePem(X509* certificate) {
    Bio bio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_X509(bio.get(), certificate) == 1, "certificate PEM");
    return BioText(bio.get());
}

Key ReadKey(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

Certificate ReadCertificate(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Every certificate of a run has its own serial number.
long NextSerial() {
    static std::atomic<long> serial{1000};
    return ++serial;
}

// A certificate for `subject` holding `key`'s public half, signed by `issuerKey`; self-signed
// when no issuer is given.
Certificate Build(const std::string& subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                  std::chrono::hours from, std::chrono::hours until) {
    Certificate certificate(X509_new());
    X509* x = certificate.get();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), NextSerial());
    X509_gmtime_adj(X509_getm_notBefore(x), static_cast<long>(from.count()) * 3600);
    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(until.count()) * 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    Check(X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return certificate;
}

}  // namespace

TestAuthority::TestAuthority(const std::string& commonName) {
    Key key = NewKey();
    Certificate root = Build(commonName, key.get(), nullptr, nullptr, std::chrono::hours(-48),
                             std::chrono::hours(24 * 365));
    AddExtension(root.get(), root.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(root.get(), root.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(root.get(), root.get(), NID_subject_key_identifier, "hash");
    Check(X509_sign(root.get(), key.get(), EVP_sha256()) > 0, "root signature");
    root_ = {CertificatePem(root.get()), KeyPem(key.get())};
}

PemPair TestAuthority::Issue(const CertificateRequest& request) const {
    Key authorityKey = ReadKey(root_.key);
    Certificate authority = ReadCertificate(root_.certificate);
    Check(authorityKey && authority, "authority");
    Key key = NewKey();
    const std::string subject = request.names.empty() ? "server" : request.names.front();
    Certificate leaf = Build(subject, key.get(), authority.get(), authorityKey.get(),
                             request.validFrom, request.validUntil);
    AddExtension(leaf.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(leaf.get(), authority.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(leaf.get(), authority.get(), NID_authority_key_identifier, "keyid");
    std::string names;
    for (const std::string& n : request.names) names += (names.empty() ? "" : ",") + n;
    if (!names.empty()) AddExtension(leaf.get(), authority.get(), NID_subject_alt_name, names);
    Check(X509_sign(leaf.get(), authorityKey.get(), EVP_sha256()) > 0, "leaf signature");
    return {CertificatePem(leaf.get()), KeyPem(key.get())};
}

}  // namespace zem::test
