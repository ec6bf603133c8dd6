// The command line under a locale of another language: its sentences, and
// the system's words inside them, stay English.

#include "tests/support/BuildPaths.h"
#include "tests/support/CommaDecimalLocale.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace veltrix {
namespace {

TEST(EnglishText, TheSystemsReasonInAnErrorIsEnglishUnderAGermanLocale) {
    const testing::CommaDecimalLocale german;  // builds the locale the child runs under
    ASSERT_EQ(german.problem(), "");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess veltrix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", testing::CommaDecimalLocale::name);
    environment.insert("LOCPATH", QString::fromStdString(testing::buildPath("/test-locales")));
    veltrix.setProcessEnvironment(environment);
    // A name longer than a disk allows: the reason comes from the C library.
    veltrix.start(QString::fromStdString(testing::buildPath("/bin/veltrix")),
                  {"validate", "-p", folder.path() + "/" + QString(300, 'x')});
    ASSERT_TRUE(veltrix.waitForFinished(60000));
    const std::string err = veltrix.readAllStandardError().toStdString();
    EXPECT_EQ(veltrix.exitCode(), 1) << err;
    EXPECT_NE(err.find(": file name too long."), std::string::npos) << err;
}

}  // namespace
}  // namespace veltrix
