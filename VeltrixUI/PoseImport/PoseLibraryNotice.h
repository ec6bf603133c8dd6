#pragma once
// The application-wide notice that poses were imported into the user's pose
// library, so every window looks at its poses again.

#include <QObject>

namespace veltrix::ui {

class PoseLibraryNotice : public QObject {
    Q_OBJECT
public:
    static PoseLibraryNotice& shared();
    void post() { emit changed(); }

signals:
    void changed();
};

}  // namespace veltrix::ui
