#pragma once
// The live preview of one template: every output frame of one capture set
// for one locale, device and appearance, rendered in memory. A request
// supersedes the one before it (its render stops at its next frame), waits
// its delay on a precise timer and renders on the preview pool; only the
// newest request's outcome is shown. The pictures are drawn at a fraction
// of their pixels (`scale`), decoded pictures kept across renders.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/Support/Task.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
class PictureCache;
}

namespace veltrix::ui {

class PreviewController : public QObject {
    Q_OBJECT
public:
    struct Request {
        ProjectBundle bundle;
        Template tmpl;
        std::filesystem::path templateFile;
        std::string set;
        std::string locale;
        std::string device;
        Appearance appearance = Appearance::light;
        double scale = 1;
        int threads = 0;
    };
    // Off the main thread: the listing, or a throw (Cancelled when it stopped).
    using Renderer = std::function<std::vector<RenderedFrame>(const Request&, const Cancellation&,
                                                              const std::shared_ptr<PictureCache>&)>;

    explicit PreviewController(QObject* parent = nullptr);
    ~PreviewController() override;

    const std::vector<RenderedFrame>& frames() const { return frames_; }
    bool isRendering() const { return isRendering_; }
    const std::optional<std::string>& error() const { return error_; }
    // The sentence of each problem when the template does not fit the set
    // (`error` joins them); empty for any other failure.
    const std::vector<std::string>& problems() const { return problems_; }

    // The scale for a stage at `magnification`: rounded up to the next
    // eighth, at most 1; a quarter while the stage has not been laid out.
    static double scaleFor(std::optional<double> magnification);

    void render(Request request, std::chrono::milliseconds delay);

    // The engine's in-memory render by default; tests script it.
    Renderer renderer;
    // Drawing threads of the default renderer; 0: every core.
    int threads = 0;
    // Counts the renders that started, for tests and the benchmark.
    int started() const { return started_; }

signals:
    void framesChanged();
    void isRenderingChanged();
    void errorChanged();

private:
    struct Outcome {
        std::optional<std::vector<RenderedFrame>> frames;
        std::string error;
        std::vector<std::string> problems;
    };
    void start();
    void publish(Outcome outcome);
    void setRendering(bool rendering);

    std::vector<RenderedFrame> frames_;
    bool isRendering_ = false;
    std::optional<std::string> error_;
    std::vector<std::string> problems_;
    std::optional<Request> pending_;
    QTimer timer_;
    std::shared_ptr<PictureCache> pictures_;
    int started_ = 0;
    TaskSlot slot_;
};

}  // namespace veltrix::ui
