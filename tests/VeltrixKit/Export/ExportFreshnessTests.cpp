// The framed listing and the freshness checks, over a render manifest
// written by hand (nothing is drawn).

#include "ExportFixture.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <gtest/gtest.h>

namespace veltrix::exporttest {
namespace {

// The canvas sizes equal the capture sizes, so pictures written at those sizes fit both devices.
const std::string canvasOnly = R"({"schemaVersion": 1, "canvas": {"phone": [1320, 2868], "pad": [2064, 2752]}})";

struct Framed : ExportFixture {
    fs::path templateFile() const { return root / "templates" / "t.json"; }
    // The set's name and the template's file stem, so t.json for store gives store.t. The outputs
    // in render() spell out the same folder.
    fs::path folder() const { return outputRoot() / "store.t"; }

    Framed() {
        // The base constructor has already written the captures and their manifest, which render()
        // reads. The template has to be there first as well, since render() decodes it.
        put(templateFile(), canvasOnly);
        render();
    }

    // A rendered record for every output, made a second after its capture.
    void render(const std::function<void(RenderManifest::Record&)>& edit = {}) const {
        const Template tmpl = Template::decoded(bytes(templateFile()));
        // Taken from the template as it is on disk now. A test that replaces the template
        // afterwards leaves records whose fingerprint no longer fits. Calling render() again would
        // record the new one.
        const std::string fingerprint = RenderRunner::fingerprint(tmpl, "store", bundle(), templateFile());
        RenderManifest m;
        m.set = "store";
        m.templatePath = "templates/t.json";
        m.updatedAt = ManifestDates::now();
        int shade = 0;
        // Goes over both appearances, so a light listing sees half of these 16 records.
        for (const CellRecord& capture : manifest().cells) {
            RenderManifest::Record r;
            r.id = capture.id;
            r.frame = capture.frame;
            r.locale = capture.locale;
            r.device = capture.device;
            r.appearance = capture.appearance;
            r.status = RenderManifest::Record::Status::rendered;
            r.output = "store.t/" + capture.locale + "/" + capture.device + "/" +
                       std::string(rawValue(capture.appearance)) + "/0" + std::to_string(capture.position) + "-" +
                       capture.frame + ".png";
            const auto size = sizes.at(capture.device);
            // Starting at 3 gives the first render hue 180 where the first capture has hue 0, so
            // mixing up the two files would show in their bytes.
            writePNG(outputRoot() / *r.output, size.first, size.second, shade++ + 3);
            r.sources = {capture.outputs.front().path};
            // Derived from the capture's own time rather than the clock, so the render is later by
            // exactly one second however fast the test runs.
            r.renderedAt = capture.capturedAt.addMSecs(1000);
            r.fingerprint = fingerprint;
            // Runs last, so an edit can override any field set above. The picture is already on
            // disk by then, which lets an edit compute its digest.
            if (edit) edit(r);
            m.frames.push_back(r);
        }
        rendertest::put(folder() / "manifest.json", RenderManifest::encoded(m).toStdString());
    }

    std::vector<ExportItem> framedItems(Appearance look = Appearance::light) const {
        return listing().items("store", templateFile(), look);
    }
};

// Gives the message of what the body threw, or an empty string if it threw nothing, so a
// comparison with an expected message also fails when no exception came.
std::string failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(FramedListingTest, ListsTheRenderedImages) {
    Framed f;
    const auto items = f.framedItems();
    // One appearance of two locales, two devices and two frames.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].relativePath(), "en-US/phone-01-home.png");
    EXPECT_EQ(items[0].source, f.folder() / "en-US/phone/light/01-home.png");
    // Phone's two frames take places 0 and 1. The devices follow project.json here, not the key
    // order of sizes, which would put pad first.
    EXPECT_EQ(items[2].relativePath(), "en-US/pad-01-home.png");  // locale, then device
    EXPECT_FALSE(f.listing().isRenderOutOfDate("store", f.templateFile(), Appearance::light));
}

// Listed pictures carry the digests their records keep, raw and framed, so
// that the checks know them by their bytes; one cut after it was written no
// longer matches and is refused.
TEST(FramedListingTest, ItemsCarryTheirRecordsDigests) {
    Framed f;
    RunManifest captures = f.manifest();
    // capture() records no digests, so they are added from the files as written, before the
    // listing is made.
    for (CellRecord& r : captures.cells)
        r.outputs.front().sha256 = Images::sha256(f.outputRoot() / r.outputs.front().path);
    captures.write(RunManifest::file(f.outputRoot(), "store"));
    f.render([&](RenderManifest::Record& r) { r.sha256 = Images::sha256(f.outputRoot() / *r.output); });

    for (const auto& items : {f.items(), f.framedItems()}) {
        ASSERT_EQ(items.size(), 8u);
        for (const ExportItem& item : items) {
            ASSERT_TRUE(item.sha256) << item.source;
            EXPECT_EQ(item.sha256, Images::sha256(item.source));
        }
        // The untouched pictures pass first, so the problem found below comes from the cut alone.
        EXPECT_TRUE(ExportListing::problems(items).empty());
    }
    const auto framed = f.framedItems();
    const QByteArray whole = bytes(framed[0].source);
    // The items were listed before this, so they still carry the digest of the whole picture while
    // the file holds its first half.
    put(framed[0].source, whole.left(whole.size() / 2).toStdString());
    EXPECT_EQ(ExportListing::problems(framed),
              (std::vector<std::string>{framed[0].relativePath() + ": can't read " + framed[0].source.string()}));
}

TEST(FramedListingTest, Refusals) {
    struct Case {
        std::string name;
        std::function<void(Framed&)> edit;
        std::string error;
    };
    const std::string id = "store/en-US/phone/light/home";
    const std::vector<Case> cases{
        {"never rendered", [](Framed& f) { fs::remove(f.folder() / "manifest.json"); },
         "Nothing has been rendered with this template yet."},
        {"bad template", [](Framed& f) { put(f.templateFile(), "{"); }, "Invalid template:\n  - "},
        {"missing and failed",
         [&](Framed& f) {
             // One record is taken out and another marked failed. The expected message opens with
             // the missing one and asks for a new render.
             RenderManifest m = RenderManifest::decoded(bytes(f.folder() / "manifest.json"));
             std::erase_if(m.frames, [&](const auto& r) { return r.id == id; });
             for (auto& r : m.frames) {
                 if (r.id == "store/en-US/pad/light/list") r.status = RenderManifest::Record::Status::failed;
             }
             put(f.folder() / "manifest.json", RenderManifest::encoded(m).toStdString());
         },
         "Render again first: " + id + " hasn't been rendered."},
        {"failed and unusable",
         [&](Framed& f) {
             // Three kinds of trouble in one listing: a failed render, a source that is gone and,
             // through the capture manifest below, a capture that never settled. The message names
             // them in listing order: phone, then pad in en-US, then de-DE.
             f.render([&](RenderManifest::Record& r) {
                 if (r.id == id) {
                     r.status = RenderManifest::Record::Status::failed;
                     r.error = "no pose";
                 }
                 if (r.id == "store/de-DE/pad/light/home") r.sources = {"store/gone.png"};
             });
             f.editRecord("store/en-US/pad/light/home",
                          [](CellRecord& r) { r.status = CellRecord::Status::unsettled; });
         },
         "Export stopped; nothing was written:\n  - " + id +
             " failed to render: no pose\n  - store/en-US/pad/light/home shows store/en-US/pad/light/home, which never "
             "settled\n  - store/de-DE/pad/light/home was made from store/gone.png, which isn't among the captures any "
             "more"},
    };
    for (const Case& c : cases) {
        Framed f;
        c.edit(f);
        const std::string text = failure([&] { f.framedItems(); });
        // Compares the start only, so the details after "Invalid template:" stay open. The full
        // text is printed if it differs.
        EXPECT_EQ(text.substr(0, c.error.size()), c.error) << c.name << ": " << text;
    }

    // A failed frame keeps the numbers of the frames after it.
    Framed f;
    // No error text is set on the failed records, so the message falls back to "unknown".
    f.render([&](RenderManifest::Record& r) {
        if (r.frame == "home") r.status = RenderManifest::Record::Status::failed;
    });
    EXPECT_NE(failure([&] { f.framedItems(); }).find("failed to render: unknown"), std::string::npos);
}

TEST(FramedListingTest, OutOfDate) {
    struct Case {
        std::string name;
        std::function<void(Framed&)> edit;
        // Empty asks about every appearance at once.
        std::optional<Appearance> look;
        bool stale;
    };
    const std::vector<Case> cases{
        {"template edited",
         [](Framed& f) { put(f.templateFile(), R"({"schemaVersion": 1, "canvas": {"phone": [1320, 2868]}})"); },
         Appearance::light, true},
        {"unreadable template", [](Framed& f) { put(f.templateFile(), "{"); }, Appearance::light, true},
        {"recaptured at the render's instant",
         [](Framed& f) {
             const auto rendered = RenderManifest::decoded(bytes(f.folder() / "manifest.json")).frames.front();
             // Equal times count as stale, since they can't show that the render came after the
             // capture. The first record may be of either look, so this case asks about both.
             f.editRecord(rendered.id, [&](CellRecord& r) { r.capturedAt = rendered.renderedAt; });
         },
         std::nullopt, true},
        {"stale dark record, light asked",
         [](Framed& f) {
             // 60 seconds after the capture is 59 seconds after its render, so this dark record is
             // stale, yet a question about light alone has to ignore it.
             f.editRecord("store/en-US/phone/dark/home",
                          [](CellRecord& r) { r.capturedAt = r.capturedAt.addSecs(60); });
         },
         Appearance::light, false},
        {"stale dark record, every appearance",
         [](Framed& f) {
             f.editRecord("store/en-US/phone/dark/home",
                          [](CellRecord& r) { r.capturedAt = r.capturedAt.addSecs(60); });
         },
         std::nullopt, true},
        {"no fingerprint, template older",
         [](Framed& f) {
             f.render([](RenderManifest::Record& r) {
                 // Without a fingerprint the times of template and render have to decide. An
                 // hour's shift puts the render clearly after the template file that was just
                 // written.
                 r.fingerprint.reset();
                 r.renderedAt = r.renderedAt.addSecs(3600);
             });
         },
         Appearance::light, false},
        {"no fingerprint, template newer",
         [](Framed& f) {
             f.render([](RenderManifest::Record& r) {
                 r.fingerprint.reset();
                 // The shift puts the render before its capture too, which would make it stale by
                 // itself. Without sources, the template's age is what decides.
                 r.sources.clear();
                 r.renderedAt = r.renderedAt.addSecs(-3600);
             });
         },
         Appearance::light, true},
        {"no framed manifest", [](Framed& f) { fs::remove(f.folder() / "manifest.json"); }, Appearance::light, false},
    };
    for (const Case& c : cases) {
        Framed f;
        c.edit(f);
        EXPECT_EQ(f.listing().isRenderOutOfDate("store", f.templateFile(), c.look), c.stale) << c.name;
    }

    // Writing checks again and refuses a render gone stale since, even without preflight.
    Framed f;
    ExportJob job = f.job(f.templateFile());
    // With preflight off, the refusal below has to come from the freshness check that write()
    // makes itself.
    job.checksPreflight = false;
    const ExportJob::Check check = job.check();
    ASSERT_EQ(check.items.size(), 8u);
    // The check has to be clean at this point, or write() could refuse for what the check found
    // rather than for the later change.
    ASSERT_FALSE(check.rendersAreOld);
    // Changed between check and write, in the light appearance that this job exports.
    f.editRecord("store/en-US/phone/light/home", [](CellRecord& r) { r.capturedAt = r.capturedAt.addSecs(60); });
    EXPECT_EQ(failure([&] { job.write(check, f.destination()); }),
              "The listing changed while it was being exported, so nothing was written. A capture or the template "
              "changed after the last render.");
    // The refusal comes before the destination folder is made, so nothing is left behind.
    EXPECT_FALSE(fs::exists(f.destination()));
}

}  // namespace
}  // namespace veltrix::exporttest
