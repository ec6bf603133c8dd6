#pragma once
// The window's roles gathered with the menus' commands: what the window model
// implements, and how tests and benchmarks hold a whole model without its
// header (tests/support/WindowRoles). No part of the window or of a feature
// area takes it: each takes the roles it uses, and listens to each role's
// own signals (`WindowState`'s, or the events object a role exposes).

#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/ExportBrowsing.h"
#include "VeltrixUI/Shell/ItemCommands.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/PoseImporting.h"
#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/TemplateSaving.h"
#include "VeltrixUI/Shell/UnsavedWork.h"
#include "VeltrixUI/Shell/WindowMessages.h"
#include "VeltrixUI/Shell/WindowStages.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

class WindowServices : public WindowState,
                       public CaptureShowing,
                       public QuickLookControl,
                       public TemplateSaving,
                       public WindowStages,
                       public RunRequests,
                       public ExportBrowsing,
                       public EditorModels,
                       public ItemCommands,
                       public PoseImporting,
                       public UnsavedWork,
                       public WindowMessages,
                       public WindowCommands {
    Q_OBJECT
public:
    using WindowState::WindowState;
    // The roles' commands beside the menus' of the same name.
    using CaptureShowing::copyPaths;
    using RunRequests::openSimulator;
    using RunRequests::startRecording;
    using WindowCommands::copyPaths;
    using WindowCommands::openSimulator;
    using WindowCommands::startRecording;
};

}  // namespace veltrix::ui
