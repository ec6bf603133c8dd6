#pragma once
// A loopback HTTPS server of the tests' own: a certificate for 127.0.0.1 and
// localhost made when it starts, and every request it was sent kept for the
// test. It answers each request with an empty 204, or, silent, never answers.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrix::testing {

class HttpsTestServer {
public:
    enum class Mode { answer, silent };

    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    explicit HttpsTestServer(Mode mode = Mode::answer);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Answers every later request with 200 and this body instead of an empty 204.
    void answerWith(std::string contentType, std::string body);

    int port() const { return port_; }
    std::string baseURL() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // The self-signed certificate, PEM.
    const std::string& certificatePem() const { return certificatePem_; }

    std::vector<Request> requests() const;
    int connections() const;
    // Whether `count` requests came in time.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds within) const;
    // How long each connection the client hung up had been open, from its
    // accept to the hang-up, in the order they ended; once `count` ended in
    // time, else what ended by then.
    std::vector<std::chrono::steady_clock::duration> waitForHangUps(std::size_t count,
                                                                    std::chrono::milliseconds within) const;

private:
    void acceptLoop();
    void serve(int fd, std::chrono::steady_clock::time_point accepted);

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    std::string certificatePem_;
    struct Tls;
    std::unique_ptr<Tls> tls_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Request> requests_;
    std::string answer_ = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n";
    std::vector<int> open_;
    int connections_ = 0;
    std::vector<std::chrono::steady_clock::duration> hangUps_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace veltrix::testing
