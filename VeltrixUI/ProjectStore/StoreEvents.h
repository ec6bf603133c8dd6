#pragma once
// The project store's signals, declared apart from the store: a part that
// reads the store through one of its faces connects to them without the
// store's header. The store is this object.

#include <QObject>

namespace veltrix::ui {

class ProjectStore;

class StoreEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void savedChanged();
    void workingChanged();
    void diskChanged();
    void loadErrorChanged();
    void templateEntriesChanged();
    void templateDiskChanged();
    void posesChanged();
    // For tests: the library's poses were read anew.
    void libraryPosesChanged();
    void exportFoldersChanged();
    void recorderChanged();
    // Some run of the project started or ended its setup check or its run.
    void isAnyRunActiveChanged();
    // For tests: the facts of the machine's environment were read anew.
    void factsChanged();
    void setupReportChanged();
    void clockNoteChanged();
    void sheetChanged();
    void folderGoneChanged();
    void interruptedSaveChanged();
    void outsideChangeChanged();
    // A refresh applied its results.
    void environmentRefreshed();
    // A test of a cut flow ended.
    void testEnded();
};

// The signals of a store held only declared.
StoreEvents& eventsOf(ProjectStore& store);

}  // namespace veltrix::ui
