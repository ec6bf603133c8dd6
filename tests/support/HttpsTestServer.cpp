/*
 * Runs a small HTTPS server on the loopback interface, with a self-signed certificate made in the
 * constructor. One thread accepts connections and gives each its own worker, which reads requests,
 * records them and sends back the answer set by answerWith(), or holds the connection open in
 * silent mode. The mutex guards the records, the answer and the list of open sockets, and changed_
 * wakes tests waiting for requests or hang-ups. The destructor shuts the sockets down to unblock
 * the threads, then joins them.
 */
#include "tests/support/HttpsTestServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace veltrix::testing {

// Owns the OpenSSL objects. The free functions accept null, so a constructor that throws halfway
// still releases whatever it had made by then.
struct HttpsTestServer::Tls {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = nullptr;
    ~Tls() {
        SSL_CTX_free(context);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

namespace {

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test server: ") + what);
}

void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is named as both issuer and subject because it signs itself. The "hash" key
    // identifier is computed from the subject's public key, so the key must be set before this is
    // called.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension && X509_add_ext(certificate, extension, -1) == 1, "certificate extension");
    X509_EXTENSION_free(extension);
}

std::string pem(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO, so it is copied out before BIO_free.
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return text;
}

std::string lower(std::string text) {
    // Taken as unsigned char because tolower is undefined for negative values, which a plain char
    // may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

HttpsTestServer::HttpsTestServer(Mode mode) : mode_(mode), tls_(std::make_unique<Tls>()) {
    tls_->key = EVP_EC_gen("P-256");
    require(tls_->key, "key");
    X509* certificate = tls_->certificate = X509_new();
    // The stored number counts from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(certificate, 2);
    // Each process id gets its own block of serials: 100 gives 791900 to 799818, and 101 starts at
    // 799819.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(::getpid()) * 7919 + std::rand() % 7919);
    // Valid from an hour ago until a day from now, so a slightly slow clock does not reject it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(certificate, name);
    X509_set_pubkey(certificate, tls_->key);
    addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, NID_subject_key_identifier, "hash");
    addExtension(certificate, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // Signed last, since the signature covers the names, dates, key and extensions set above; a
    // later change would make it invalid.
    require(X509_sign(certificate, tls_->key, EVP_sha256()) > 0, "signature");
    certificatePem_ = pem(certificate);

    tls_->context = SSL_CTX_new(TLS_server_method());
    require(tls_->context && SSL_CTX_use_certificate(tls_->context, certificate) == 1 &&
                SSL_CTX_use_PrivateKey(tls_->context, tls_->key) == 1,
            "TLS context");

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(listener_ >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    require(
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listener_, 16) == 0,
        "listen");
    // The address was bound with port 0, so the system picked a free port, and this reads back
    // which one.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last: the thread uses the listener and the TLS context, and a throw while it ran
    // would destroy a joinable std::thread, which ends the process.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpsTestServer::~HttpsTestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes the blocked accept and reads.
        ::shutdown(listener_, SHUT_RDWR);
        // Done under the lock because workers remove and close their sockets under it too, so no
        // number here can already belong to another file.
        for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    // The acceptor goes first, as it alone adds workers; after that the list no longer grows. The
    // lock is released by now, since workers need it to finish.
    acceptor_.join();
    for (std::thread& worker : workers_) worker.join();
    ::close(listener_);
}

void HttpsTestServer::acceptLoop() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const auto accepted = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        // A failed accept ends the loop, whether or not the destructor caused it; a connection
        // taken while stopping is closed without a worker.
        if (fd < 0 || stopping_) {
            if (fd >= 0) ::close(fd);
            return;
        }
        ++connections_;
        open_.push_back(fd);
        workers_.emplace_back([this, fd, accepted] { serve(fd, accepted); });
        changed_.notify_all();
    }
}

void HttpsTestServer::serve(int fd, std::chrono::steady_clock::time_point accepted) {
    SSL* ssl = SSL_new(tls_->context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        std::string buffer;
        char chunk[4096];
        const auto readMore = [&] {
            const int got = SSL_read(ssl, chunk, sizeof chunk);
            if (got > 0) buffer.append(chunk, static_cast<std::size_t>(got));
            return got > 0;
        };
        for (bool open = true; open;) {
            // One request: the head, then Content-Length bytes of body.
            std::size_t headEnd;
            // Looks in the buffer before reading, because an earlier read may have brought in the
            // next request already.
            while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos && (open = readMore())) {}
            if (!open) break;
            Request request;
            const std::string head = buffer.substr(0, headEnd);
            std::size_t lineEnd = head.find("\r\n");
            const std::string first = head.substr(0, lineEnd);
            const std::size_t space = first.find(' ');
            request.method = first.substr(0, space);
            // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so this takes 10 - 3 - 1 = 6
            // characters from 4: "/a?b=1".
            request.path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
            while (lineEnd != std::string::npos && lineEnd < head.size()) {
                const std::size_t next = head.find("\r\n", lineEnd + 2);
                const std::string line =
                    head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string value = line.substr(colon + 1);
                    value.erase(0, value.find_first_not_of(' '));
                    // Names are stored in lower case, so lookups must use that too; a repeated
                    // header keeps its last value.
                    request.headers[lower(line.substr(0, colon))] = value;
                }
                lineEnd = next;
            }
            const std::size_t length =
                request.headers.contains("content-length") ? std::stoul(request.headers["content-length"]) : 0;
            buffer.erase(0, headEnd + 4);
            while (buffer.size() < length && (open = readMore())) {}
            if (!open) break;
            request.body = buffer.substr(0, length);
            // Bytes past the body stay in the buffer as the start of the next request.
            buffer.erase(0, length);
            {
                // Recorded before the answer is sent, so a client that has its reply can already
                // find the request in requests().
                std::lock_guard lock(mutex_);
                requests_.push_back(std::move(request));
                changed_.notify_all();
            }
            if (mode_ == Mode::silent) {
                // Holds the connection until the server stops.
                while (SSL_read(ssl, chunk, sizeof chunk) > 0) {}
                break;
            }
            std::string answer;
            {
                std::lock_guard lock(mutex_);
                // Copied so that the lock is not held during SSL_write, which may block on a slow
                // client.
                answer = answer_;
            }
            if (SSL_write(ssl, answer.data(), static_cast<int>(answer.size())) <= 0) break;
        }
    }
    // Taken before the wait for the lock, so that wait does not lengthen the measured time.
    const auto ended = std::chrono::steady_clock::now();
    SSL_free(ssl);
    std::lock_guard lock(mutex_);
    // A connection the server's own stop ended is no hang-up.
    if (!stopping_) {
        // Connections whose handshake failed are counted here too, as they skip the request loop
        // and arrive at the same place.
        hangUps_.push_back(ended - accepted);
        changed_.notify_all();
    }
    open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
    ::close(fd);
}

// Applies to requests answered from now on. The length is in bytes and tells the client where the
// body ends, as the connection stays open for more requests.
void HttpsTestServer::answerWith(std::string contentType, std::string body) {
    std::lock_guard lock(mutex_);
    answer_ = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\n\r\n" + body;
}

std::vector<HttpsTestServer::Request> HttpsTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int HttpsTestServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

// Counts requests since the server started, not since this call, so it returns at once if enough
// have already come; false means the time ran out.
bool HttpsTestServer::waitForRequests(std::size_t count, std::chrono::milliseconds within) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return requests_.size() >= count; });
}

// On a timeout this returns what there is, possibly fewer than `count`, so the caller has to check
// the size. Each entry is the time from accept to the connection's end.
std::vector<std::chrono::steady_clock::duration> HttpsTestServer::waitForHangUps(
    std::size_t count, std::chrono::milliseconds within) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, within, [&] { return hangUps_.size() >= count; });
    return hangUps_;
}

}  // namespace veltrix::testing
