#pragma once
// The application's own style and palettes, light or dark (the window's
// and the fields'), in place of the test process's while it lives.

#include <QPalette>

namespace veltrix::ui::testing {

class ApplicationLook {
public:
    explicit ApplicationLook(bool dark);
    ~ApplicationLook();
    ApplicationLook(const ApplicationLook&) = delete;
    ApplicationLook& operator=(const ApplicationLook&) = delete;

private:
    QPalette saved_;
    bool wasDark_;
};

}  // namespace veltrix::ui::testing
