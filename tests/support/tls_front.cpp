#include "tests/support/tls_front.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <stdexcept>

namespace zem::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPieceBytes = 16 * 1024;

// The TLS side of one connection, on memory buffers: bytes from the client go in, bytes for
// the client come out, and the sockets stay the loopback helpers'.
class TlsSide {
  public:
    explicit TlsSide(SSL_CTX* context)
        : ssl_(SSL_new(context)), in_(BIO_new(BIO_s_mem())), out_(BIO_new(BIO_s_mem())) {
        SSL_set_bio(ssl_, in_, out_);  // the connection owns both buffers from here
        SSL_set_accept_state(ssl_);
    }
    ~TlsSide() { SSL_free(ssl_); }
    TlsSide(const TlsSide&) = delete;
    TlsSide& operator=(const TlsSide&) = delete;

    void Feed(const std::string& bytes) {
        if (!bytes.empty()) BIO_write(in_, bytes.data(), static_cast<int>(bytes.size()));
    }
    bool Established() const { return SSL_is_init_finished(ssl_) == 1; }
    // False when the handshake failed (the client refused the certificate, or spoke no TLS).
    bool Handshake() { return Continue(SSL_do_handshake(ssl_)); }
    // The client's plain bytes so far; false once it closed or failed.
    bool ReadPlain(std::string& into) {
        char buffer[kPieceBytes];
        int n = 0;
        while ((n = SSL_read(ssl_, buffer, sizeof buffer)) > 0)
            into.append(buffer, static_cast<std::size_t>(n));
        return Continue(n);
    }
    void WritePlain(const std::string& bytes) {
        if (!bytes.empty()) SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    }
    // What is to go to the client now.
    std::string TakeOutgoing() {
        std::string bytes;
        char buffer[kPieceBytes];
        int n = 0;
        while ((n = BIO_read(out_, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }

  private:
    bool Continue(int rc) {
        if (rc > 0) return true;
        const int error = SSL_get_error(ssl_, rc);
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    }

    SSL* ssl_;
    BIO* in_;
    BIO* out_;
};

}  // namespace

struct TlsFront::Context {
    SSL_CTX* ssl = nullptr;
    ~Context() { SSL_CTX_free(ssl); }
};

TlsFront::TlsFront(int backendPort, const PemPair& served)
    : context_(std::make_unique<Context>()), backendPort_(backendPort) {
    context_->ssl = SSL_CTX_new(TLS_server_method());
    BIO* certificateBio =
        BIO_new_mem_buf(served.certificate.data(), static_cast<int>(served.certificate.size()));
    BIO* keyBio = BIO_new_mem_buf(served.key.data(), static_cast<int>(served.key.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ready = context_->ssl && certificate && key &&
                       SSL_CTX_use_certificate(context_->ssl, certificate) == 1 &&
                       SSL_CTX_use_PrivateKey(context_->ssl, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!ready) throw std::runtime_error("TLS front: certificate or key refused");
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TlsFront::~TlsFront() {
    stop_ = true;
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (std::thread& connection : connections_) connection.join();
}

std::string TlsFront::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(listener_.Port());
}

void TlsFront::AcceptLoop() {
    while (!stop_) {
        std::unique_ptr<LoopbackConnection> client = listener_.Accept(20ms);
        if (!client) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back(
            [this, client = std::move(client)]() mutable { Serve(std::move(client)); });
    }
}

void TlsFront::Serve(std::unique_ptr<LoopbackConnection> client) {
    TlsSide tls(context_->ssl);
    std::unique_ptr<LoopbackConnection> backend;
    bool open = true;
    while (open && !stop_) {
        std::string incoming;
        if (client->ReceiveSome(incoming, kPieceBytes, 2ms) == Receipt::Ended) break;
        tls.Feed(incoming);
        if (!tls.Established()) {
            open = tls.Handshake();
            if (open && tls.Established()) {
                backend = ConnectLoopback(backendPort_);
                open = backend != nullptr;
            }
        }
        if (open && backend) {
            std::string plain;
            open = tls.ReadPlain(plain);
            if (!plain.empty() && !backend->Send(plain)) open = false;
            std::string back;
            const auto wait = incoming.empty() ? 2ms : 0ms;
            if (backend->ReceiveSome(back, 4 * kPieceBytes, wait) == Receipt::Ended) open = false;
            tls.WritePlain(back);
        }
        const std::string outgoing = tls.TakeOutgoing();
        if (!outgoing.empty() && !client->Send(outgoing)) break;
    }
    // A refused handshake still sends its alert.
    const std::string last = tls.TakeOutgoing();
    if (!last.empty()) client->Send(last);
}

}  // namespace zem::test
