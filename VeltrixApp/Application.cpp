#include "VeltrixApp/Application.h"

#include "VeltrixApp/ApplicationDelegate.h"
#include "VeltrixApp/SingleInstance.h"
#include "VeltrixKit/Core/Sentence.h"
#include "VeltrixPlatform/AppBundle.h"
#include "VeltrixUI/RunControl/Views/RunAnnouncer.h"
#include "VeltrixUI/Support/AppIcon.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/LargeBlocks.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/Tips.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/ApplicationStyle.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

namespace veltrix {
namespace {

// Without a display Qt would abort; say what to do instead.
bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Folders given on the command line, absolute; files are ignored.
QStringList folderArguments(int argc, char** argv) {
    QStringList folders;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo info(QString::fromLocal8Bit(argv[i]));
        if (info.isDir()) folders << QDir::cleanPath(info.absoluteFilePath());
    }
    return folders;
}

}  // namespace

int VeltrixApplication::main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs("Veltrix needs a display to open its windows. For the command line, run it as veltrix.\n", stderr);
        return 1;
    }
    const QStringList folders = folderArguments(argc, argv);
    ui::LargeBlocks::returnToTheSystemWhenFreed();
    QApplication app(argc, argv);
    keepLibraryTextEnglish();
    QApplication::setApplicationName("Veltrix");
    QApplication::setOrganizationName("Veltrix");
    QApplication::setApplicationVersion(VELTRIX_VERSION_TEXT);
    // The desktop knows the application by it: notifications name it, and
    // without it none are posted.
    if (const auto identifier = AppBundle::built().identifier)
        QApplication::setDesktopFileName(QString::fromStdString(*identifier));
    QApplication::setStyle(new ui::ApplicationStyle);
    QApplication::setWindowIcon(ui::AppIcon::icon());
    if (QFontDatabase::families().contains("Inter")) QApplication::setFont(QFont("Inter", 10));

    if (ui::DevelopmentHooks::placeOnBuiltInDisplay()) {
        if (!ui::DevelopmentHooks::builtInDisplay(ui::DevelopmentHooks::currentScreens())) {
            std::fprintf(stderr, "%s\n", ui::DevelopmentHooks::noBuiltInDisplay);
            return 1;
        }
    }

    SingleInstance instance(SingleInstance::standardName());
    if (instance.handOver(folders)) return 0;
    instance.listen();

    const ui::Appearance appearance = ui::appearanceFromEnvironment();
    ui::setCurrentAppearance(appearance);
    QApplication::setPalette(ui::applicationPalette(appearance));
    for (const char* field : ui::fieldClasses()) QApplication::setPalette(ui::fieldPalette(appearance), field);
    ui::TeachingMoments::configure();
    ui::ReduceMotion::shared().follow(QDBusConnection::sessionBus());
    // Run attention's announcements and attention requests need widgets.
    ui::RunAnnouncer::installPlatform();

    ApplicationDelegate delegate(ui::UserDefaults::standard());
    QObject::connect(&instance, &SingleInstance::foldersReceived, &delegate, &ApplicationDelegate::openFolders);
    delegate.finishLaunching(folders);
    const int status = QApplication::exec();
    return status;
}

}  // namespace veltrix
