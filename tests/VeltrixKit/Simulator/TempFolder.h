#pragma once
// A fresh folder under the system's temporary folder, removed afterwards.

#include <QTemporaryDir>

#include <filesystem>

namespace veltrix::fixtures {

class TempFolder {
public:
    TempFolder() { dir_.setAutoRemove(true); }
    std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }
    std::filesystem::path operator/(const std::filesystem::path& rest) const { return path() / rest; }

private:
    QTemporaryDir dir_;
};

}  // namespace veltrix::fixtures
