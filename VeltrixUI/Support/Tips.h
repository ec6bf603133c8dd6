#pragma once
// The three tips, each shown at most once; their shown state is kept in the
// application's settings and LUMENO_RESET_TIPS=1 forgets it at launch.

#include <QString>

#include <string>

namespace veltrix {
struct Project;
}

namespace veltrix::ui {

enum class Tip { copyAsStep, signedOut, tapFromTree };

namespace TeachingMoments {

struct Text {
    QString title;
    QString message;  // empty when the tip has none
};
Text text(Tip tip);

void configure();
// True until the tip has been shown once.
bool shouldShow(Tip tip);
void markShown(Tip tip);

// The flow only launches and waits, and a set uses it past its first frame.
bool lacksDeepLink(const std::string& flow, const Project& project);

}  // namespace TeachingMoments
}  // namespace veltrix::ui
