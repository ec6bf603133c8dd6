/*
 * Creates the program's one notice when it is first asked for.
 */
#include "VeltrixUI/PoseImport/PoseLibraryNotice.h"

namespace veltrix::ui {

PoseLibraryNotice& PoseLibraryNotice::shared() {
    static PoseLibraryNotice notice;
    return notice;
}

}  // namespace veltrix::ui
