#pragma once
// Usage-event test helpers: an environment variable pointed at a folder of
// the test's own for the test's length, and a session that trusts the test
// server's certificate and nothing else.

#include "VeltrixPlatform/EphemeralSession.h"
#include "tests/support/HttpsTestServer.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace veltrix::testing {

class ScopedFolderVariable {
public:
    explicit ScopedFolderVariable(const char* name)
        : name_(name), saved_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name_, dir_.path().toUtf8());
    }
    ~ScopedFolderVariable() {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    ScopedFolderVariable(const ScopedFolderVariable&) = delete;
    ScopedFolderVariable& operator=(const ScopedFolderVariable&) = delete;

    std::filesystem::path path() const { return dir_.path().toStdString(); }

private:
    const char* name_;
    QByteArray saved_;
    bool had_;
    QTemporaryDir dir_;
};

inline std::shared_ptr<EphemeralSession> sessionTrusting(const HttpsTestServer& server,
                                                         std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    EphemeralSession::Configuration configuration;
    configuration.deadline = deadline;
    configuration.ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(server.certificatePem())));
    return std::make_shared<EphemeralSession>(configuration);
}

}  // namespace veltrix::testing
