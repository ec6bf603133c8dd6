#pragma once

namespace veltrix {

class VeltrixApplication {
public:
    // Runs the windowed application until it quits.
    static int main(int argc, char** argv);
};

}  // namespace veltrix
