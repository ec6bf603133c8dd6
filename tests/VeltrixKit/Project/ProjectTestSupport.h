#pragma once
// Shared helpers of the project-model tests: fixtures, temporary folders and
// a scoped HOME.

#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "tests/support/BuildPaths.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrix::testing {

inline std::filesystem::path fixturePath(const std::string& name) {
    return std::filesystem::path(veltrix::testing::sourcePath()) / "tests/VeltrixKit/Project/fixtures" / name;
}

inline QByteArray readBytes(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

inline void writeBytes(const std::filesystem::path& path, const QByteArray& bytes) {
    std::filesystem::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    file.write(bytes);
}

// Sets HOME for the life of the object and puts back what was there.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home) {
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() {
        if (old_)
            ::setenv("HOME", old_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<std::string> old_;
};

// The error a call throws, for comparing whole errors.
template <class F>
std::optional<VeltrixError> errorOf(F call) {
    try {
        call();
    } catch (const VeltrixError& error) {
        return error;
    }
    return std::nullopt;
}

// The smallest project that validates: one slot, one launch-only flow, one set.
inline Project minimalProject() {
    Project p;
    p.app.bundleID = "org.example.garden";
    p.devices["phone"].simulator = "iPhone 16 Pro Max";
    p.flows["home"] = {FlowStep::launch()};
    CaptureSet set;
    set.locales = {"en-US"};
    set.devices = {"phone"};
    set.frames = {Frame{"home", "home", std::nullopt, std::nullopt}};
    p.sets["store"] = set;
    return p;
}

}  // namespace veltrix::testing
