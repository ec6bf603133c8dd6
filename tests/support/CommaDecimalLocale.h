#pragma once
// The C library's locale set to one that writes "1,6" (de_DE.UTF-8) while the
// object lives. Machines often have no such locale installed, so localedef
// builds it once per build tree and LOCPATH points the C library at it.

#include <QDir>
#include <QProcess>
#include <QUuid>
#include "tests/support/BuildPaths.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace veltrix::testing {

class CommaDecimalLocale {
public:
    static constexpr const char* name = "de_DE.UTF-8";

    CommaDecimalLocale() {
        const QString folder = QString::fromStdString(veltrix::testing::buildPath("/test-locales"));
        const QString made = folder + "/" + name;
        if (!QDir(made).exists()) {
            // Built aside and renamed, so tests running at once never see half a locale.
            const QString aside = folder + "/." + QUuid::createUuid().toString(QUuid::WithoutBraces);
            QDir().mkpath(folder);
            QProcess localedef;
            localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", aside});
            if (!localedef.waitForFinished(120000) || localedef.exitCode() != 0) {
                problem_ = "localedef could not build " + std::string(name) +
                           " (the locales package has its sources): " + localedef.readAllStandardError().toStdString();
                QDir(aside).removeRecursively();
                return;
            }
            if (!QDir().rename(aside, made)) QDir(aside).removeRecursively();  // another test made it first
        }
        setenv("LOCPATH", folder.toLocal8Bit().constData(), 1);
        if (!std::setlocale(LC_ALL, name)) problem_ = "the C library refused " + std::string(name);
    }
    ~CommaDecimalLocale() {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // Empty once the locale is in force.
    const std::string& problem() const { return problem_; }

private:
    std::string problem_;
};

}  // namespace veltrix::testing
