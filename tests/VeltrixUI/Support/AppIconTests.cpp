// The application's icon: every PNG is its drawing at its size (the program
// carries them), and the build lays the icon and a desktop entry out under
// share/ as an installation does.
// VELTRIX_UPDATE_GOLDENS=1 draws the PNGs again from the drawings; look at
// them before they are committed.

#include "VeltrixPlatform/AppBundle.h"
#include "VeltrixUI/Support/AppIcon.h"
#include "tests/support/BuildPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

QString source(const QString& name) {
    return QString::fromStdString(veltrix::testing::sourcePath("/Resources/AppIcon/")) + name;
}

QImage drawn(int size) {
    QSvgRenderer drawing(source(size <= AppIcon::largestSmall ? "veltrix-small.svg" : "veltrix.svg"));
    EXPECT_TRUE(drawing.isValid());
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of one channel between two pictures of one size.
int farthest(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            most = std::max({most, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                             std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
        }
    return most;
}

TEST(AppIcon, EveryPngIsItsDrawingAndTheProgramCarriesThemAll) {
    const bool updating = qEnvironmentVariableIsSet("VELTRIX_UPDATE_GOLDENS");
    const QList<QSize> carried = AppIcon::icon().availableSizes();
    for (int size : AppIcon::sizes) {
        SCOPED_TRACE(size);
        const QString file = source(QString("veltrix-%1.png").arg(size));
        const QImage wanted = drawn(size);
        if (updating) {
            ASSERT_TRUE(wanted.save(file));
        }
        const QImage kept = QImage(file).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(kept.size(), QSize(size, size));
        EXPECT_LE(farthest(kept, wanted), 2);
        EXPECT_TRUE(carried.contains(QSize(size, size)));
        // Opaque in its middle, see-through at its corners.
        EXPECT_EQ(kept.pixelColor(size / 2, size / 2).alpha(), 255);
        EXPECT_EQ(kept.pixelColor(0, 0).alpha(), 0);
    }
}

TEST(AppIcon, TheBuildInstallsTheIconWithADesktopEntry) {
    const QString identifier = QString::fromStdString(AppBundle::built().identifier.value_or("app.veltrix.Veltrix"));
    const QString share = QString::fromStdString(veltrix::testing::buildPath("/share/"));
    for (int size : AppIcon::sizes) {
        const QString installed = share + QString("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(identifier);
        EXPECT_EQ(QImage(installed).size(), QSize(size, size)) << installed.toStdString();
    }
    // Named as the windows name the application to the desktop.
    const QString entry = share + "applications/" + identifier + ".desktop";
    ASSERT_TRUE(QFile::exists(entry)) << entry.toStdString();
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup("Desktop Entry");
    EXPECT_EQ(desktop.value("Type").toString(), "Application");
    EXPECT_EQ(desktop.value("Name").toString(), "Veltrix");
    EXPECT_EQ(desktop.value("Icon").toString(), share + "icons/hicolor/scalable/apps/" + identifier + ".svg");
    EXPECT_TRUE(QSvgRenderer(desktop.value("Icon").toString()).isValid());
    const QString program = desktop.value("TryExec").toString();
    EXPECT_EQ(QFileInfo(program).fileName(), "Veltrix");
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    EXPECT_EQ(desktop.value("Exec").toString(), program + " %F");
}

}  // namespace
}  // namespace veltrix::ui
