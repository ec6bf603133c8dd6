// Layouts, the listing of plain captures, the App Store checks, and the
// marker and journal formats.

#include "ExportFixture.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Project/AppStoreSizes.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "tests/support/ClaimedSizePng.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <zlib.h>

namespace veltrix::exporttest {
namespace {

// Checks how captures become a list of export items, which pictures are refused before an upload,
// and how the marker and journal texts are written and read. The listing tests build a project on
// disk through ExportFixture, change one record, picture or project line, and compare the complete
// list of refusal sentences, so an extra, missing or reordered one fails as well. exportMessages
// turns a thrown refusal into that list, empty when nothing was thrown. The App Store tests hand
// self-made items to ExportListing::problems, which returns its findings instead of throwing them.
std::vector<std::string> exportMessages(const std::function<void()>& body) {
    try {
        body();
    } catch (const VeltrixError& error) {
        if (const auto* failed = error.as<VeltrixError::ExportFailed>()) return failed->messages;
        // A VeltrixError of another kind must not look like success, which is the empty list.
        // Exceptions of other types aren't caught here and fail the test by themselves.
        return {"other: " + error.description()};
    }
    return {};
}

// A device's folder depends on the whole set, not just on its own size: small alone among the
// iPhones becomes "iPhone", but beside a second iPhone the same size is refused.
TEST(ExportLayoutTest, CopperleafFolders) {
    // In the rows below, big and older get folders of their own side by side, small gets one only
    // as the single iPhone, and the two pad sizes map to separate iPad folders when they occur
    // together.
    const PixelSize big{1320, 2868}, older{1242, 2688}, small{1170, 2532}, pad13{2064, 2752}, pad11{1668, 2420};
    // One row holds the devices, the picture size of each, and either the folders or the messages
    // to expect. The folders are compared only if no message is expected, so refused rows leave
    // them empty.
    struct Case {
        std::vector<std::string> devices;
        std::map<std::string, PixelSize> sizes;
        std::map<std::string, std::string> folders;
        std::vector<std::string> messages;
    };
    // The inch sign in these sentences is the double prime U+2033, not an ASCII quote, and the
    // texts are compared character for character.
    const std::string dp = "\u2033";
    const std::string cant = " (beside another iPhone, it can only be told apart as a 6.9" + dp + " or 6.5" + dp +
                             " iPhone or a 13" + dp + " or 11" + dp + " iPad). Use the fastlane layout for this set.";
    // Some rows fix an order or a precedence. Devices given as b, a are still named "a and b" in
    // the refusal. When a and b clash and c has no App Store size, only c is reported. A device
    // with no size at all gets the same sentence as one with a wrong size.
    const std::vector<Case> cases{
        {{}, {}, {}, {}},
        {{"p", "t"}, {{"p", small}, {"t", pad11}}, {{"p", "iPhone"}, {"t", "iPad"}}, {}},
        {{"a", "b"}, {{"a", big}, {"b", older}}, {{"a", "iPhone 17 Pro Max"}, {"b", "iPhone 15 Pro Max"}}, {}},
        {{"c", "t1", "t2"},
         {{"c", big}, {"t1", pad13}, {"t2", pad11}},
         {{"c", "iPhone"}, {"t1", "iPad Pro 12.9"}, {"t2", "iPad Pro 11"}},
         {}},
        {{"b", "a"},
         {{"a", big}, {"b", big}},
         {},
         {"a and b would both go in Copperleaf's iPhone 17 Pro Max folder, so Copperleaf couldn't tell them apart. "
          "Use the fastlane layout for this set."}},
        {{"a", "b"}, {{"a", big}, {"b", small}}, {}, {"b: Copperleaf can't tell it from a" + cant}},
        {{"x", "y", "z"},
         {{"x", small}, {"y", small}, {"z", small}},
         {},
         {"x: Copperleaf can't tell it from y, z" + cant, "y: Copperleaf can't tell it from x, z" + cant,
          "z: Copperleaf can't tell it from x, y" + cant}},
        {{"a", "b", "c"},
         {{"a", big}, {"b", big}, {"c", {100, 100}}},
         {},
         {"c: its pictures aren't an App Store size, so there's no Copperleaf device for it"}},
        {{"a"}, {}, {}, {"a: its pictures aren't an App Store size, so there's no Copperleaf device for it"}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> folders;
        const auto messages = exportMessages([&] { folders = ExportLayouts::copperleafFolders(c.devices, c.sizes); });
        EXPECT_EQ(messages, c.messages) << c.devices.size();
        if (c.messages.empty()) {
            EXPECT_EQ(folders, c.folders);
        }
    }
    // Two digits are the minimum, not a limit: 7 is padded to 07, while 100 keeps all three. Names
    // therefore sort by position as plain text only up to 99.
    EXPECT_EQ(ExportLayouts::positionText(7), "07");
    EXPECT_EQ(ExportLayouts::positionText(12), "12");
    EXPECT_EQ(ExportLayouts::positionText(100), "100");
    EXPECT_EQ(exportLayoutFromRawValue("copperleaf"), ExportLayout::copperleaf);
    // Raw values match by exact case, so the capitalised word gives no layout.
    EXPECT_EQ(exportLayoutFromRawValue("Copperleaf"), std::nullopt);
    ExportItem item{"/x.png", "en-US", "phone", 7, "home", std::nullopt, std::nullopt};
    EXPECT_EQ(item.relativePath(), "en-US/phone-07-home.png");
    // The copperleaf name takes deviceFolder in place of the device id and puts the position after
    // the frame, so both fields are set before the path is asked for again.
    item.layout = ExportLayout::copperleaf;
    item.deviceFolder = "iPhone";
    EXPECT_EQ(item.relativePath(), "en-US/iPhone/home-07.png");
}

TEST(ExportListingTest, PlainItemsInCellOrder) {
    ExportFixture f;
    const auto items = f.items(Appearance::dark);
    // Two frames in two locales on two devices make 2 × 2 × 2 = 8 items for one appearance. Index
    // 2 therefore starts the second locale and index 4 the second device. ASSERT stops the test
    // here, because the lines below index into the list.
    ASSERT_EQ(items.size(), 8u);
    // By device, then locale, then frame, in the set's orders.
    EXPECT_EQ(items[0].relativePath(), "en-US/phone-01-home.png");
    EXPECT_EQ(items[1].relativePath(), "en-US/phone-02-list.png");
    EXPECT_EQ(items[2].relativePath(), "de-DE/phone-01-home.png");
    EXPECT_EQ(items[4].relativePath(), "en-US/pad-01-home.png");
    // The capture's own path counts frames from 0 while the exported name counts from 1, so index
    // 0 here belongs to position 01 above.
    EXPECT_EQ(items[0].source, f.outputRoot() / ExportFixture::relative("en-US", "phone", "dark", 0, "home"));
    // The time takes part in the comparison by which the writer notices that a listing has
    // changed, so a listed item has to carry one.
    EXPECT_TRUE(items[0].made);
    for (const auto& item : items) EXPECT_FALSE(item.deviceFolder);

    // Copperleaf: one slot of each kind; the pad's size comes from its header.
    const auto copperleaf = f.items(Appearance::light, ExportLayout::copperleaf);
    EXPECT_EQ(copperleaf[0].relativePath(), "en-US/iPhone/home-01.png");
    EXPECT_EQ(copperleaf[4].relativePath(), "en-US/iPad/home-01.png");
}

// Every row starts from a fresh fixture. In the rows that spoil a single cell the other seven of
// that appearance stay good, so the one expected sentence also shows that good cells aren't
// reported.
TEST(ExportListingTest, RefusalsNameEveryCell) {
    struct Case {
        std::string name;
        std::function<void(ExportFixture&)> edit;
        // No value means that the caller named no appearance. The fixture's set has light and
        // dark, and the listing refuses instead of picking one of them.
        std::optional<Appearance> look;
        std::vector<std::string> messages;
    };
    const std::string home = "store/en-US/phone/light/home";
    const std::vector<Case> cases{
        {"no appearance",
         [](ExportFixture&) {},
         std::nullopt,
         {"set store has several appearances; pick one with --appearance"}},
        {"appearance not captured",
         [](ExportFixture& f) {
             // The project file is changed as text. The replacement has to match the spacing of
             // the fixture's JSON exactly; otherwise nothing is replaced and dark stays a captured
             // appearance.
             QByteArray project = bytes(f.root / "project.json");
             project.replace(R"("appearances": ["light", "dark"])", R"("appearances": ["light"])");
             put(f.root / "project.json", project.toStdString());
         },
         Appearance::dark,
         {"set store isn't captured in dark"}},
        {"failed with error",
         [&](ExportFixture& f) {
             f.editRecord(home, [](CellRecord& r) {
                 r.status = CellRecord::Status::failed;
                 // The error text is added behind the status, giving "is failed: boom". The
                 // skipped row sets no error, and its sentence ends after the status.
                 r.error = "boom";
             });
         },
         Appearance::light,
         {home + " is failed: boom"}},
        {"skipped",
         [&](ExportFixture& f) { f.editRecord(home, [](CellRecord& r) { r.status = CellRecord::Status::skipped; }); },
         Appearance::light,
         {home + " is skipped"}},
        {"unsettled",
         [&](ExportFixture& f) { f.editRecord(home, [](CellRecord& r) { r.status = CellRecord::Status::unsettled; }); },
         Appearance::light,
         {home + " never settled"}},
        {"no screenshot",
         [&](ExportFixture& f) { f.editRecord(home, [](CellRecord& r) { r.outputs[0].kind = "tree"; }); },
         Appearance::light,
         {home + " has no screenshot"}},
        {"later record wins",
         [&](ExportFixture& f) {
             RunManifest m = f.manifest();
             // The front record belongs to the pad, as the expected message shows, although the
             // listing puts the phone first: the manifest has an order of its own.
             CellRecord again = m.cells.front();
             again.status = CellRecord::Status::unsettled;
             // Appending leaves two records for one cell, the first of them still good. The
             // refusal can therefore come only from the later one.
             m.cells.push_back(again);
             m.write(RunManifest::file(f.outputRoot(), "store"));
         },
         Appearance::light,
         {"store/en-US/pad/light/home never settled"}},
    };
    for (const Case& c : cases) {
        ExportFixture f;
        c.edit(f);
        EXPECT_EQ(exportMessages([&] { f.listing().items("store", std::nullopt, c.look); }), c.messages) << c.name;
    }

    ExportFixture never;
    // With no manifest at all, each of the eight cells is named in listing order; the listing
    // doesn't stop at the first one.
    fs::remove(RunManifest::file(never.outputRoot(), "store"));
    const auto messages = exportMessages([&] { never.items(Appearance::dark); });
    ASSERT_EQ(messages.size(), 8u);
    EXPECT_EQ(messages[0], "store/en-US/phone/dark/home hasn't been captured");
}

// A crafted manifest cannot send the export to a picture outside the output
// folder, nor through a link put in a capture's place.
TEST(ExportListingTest, SourcesStayPlainFilesInsideTheOutputFolder) {
    ExportFixture f;
    const std::string home = "store/en-US/phone/light/home";
    const std::string list = "store/en-US/phone/light/list";
    // This is a real picture of an App Store size, so neither a missing file nor a wrong size can
    // explain the refusals below. What remains is where it lies and how it is reached.
    writePNG(f.root / "elsewhere.png", 1320, 2868, 3);
    f.editRecord(home, [](CellRecord& r) { r.outputs[0].path = "../elsewhere.png"; });
    const fs::path listFile = f.outputRoot() / ExportFixture::relative("en-US", "phone", "light", 1, "list");
    // The link takes the very path that the record names, inside the output folder. The capture
    // has to go first, as create_symlink fails on a name that exists.
    fs::remove(listFile);
    fs::create_symlink(f.root / "elsewhere.png", listFile);
    EXPECT_EQ(exportMessages([&] { f.items(); }),
              (std::vector<std::string>{
                  home + ": its picture ../elsewhere.png isn't a plain file inside the output folder",
                  list + ": its picture " + ExportFixture::relative("en-US", "phone", "light", 1, "list") +
                      " isn't a plain file inside the output folder"}));

    // The copy itself writes bytes and never follows a link.
    EXPECT_THROW(ExportWriter::copyFile(listFile, f.root / "copied.png"), fs::filesystem_error);
    // The same picture copies when it is named directly, which shows that the link was the reason
    // for the throw above.
    ExportWriter::copyFile(f.root / "elsewhere.png", f.root / "copied.png");
    // symlink_status looks at the item itself, so a copy that had become a link would fail here
    // even if it led to the right bytes.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.root / "copied.png")));
    EXPECT_EQ(bytes(f.root / "copied.png"), bytes(f.root / "elsewhere.png"));

    // A missing picture is listed; the App Store check then can't read it.
    ExportFixture missing;
    const fs::path gone = missing.outputRoot() / ExportFixture::relative("en-US", "phone", "light", 0, "home");
    fs::remove(gone);
    const auto items = missing.items();
    const auto found = ExportListing::problems(items);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "en-US/phone-01-home.png: can't read " + gone.string());
}

// One long list fixes the order of the findings: those of single items come first, then the counts
// by locale and size, then the names used twice. In the counts de-DE precedes en-US although en-US
// was added first.
TEST(AppStoreChecksTest, Passes) {
    ExportFixture f;
    const fs::path pics = f.root / "pics";
    writePNG(pics / "upright.png", 1320, 2868, 1);
    writePNG(pics / "side.png", 2868, 1320, 2);
    writePNG(pics / "odd-alpha.png", 100, 90, 3, true);
    writePNG(pics / "alpha.png", 1320, 2868, 4, true);
    const auto item = [&](const std::string& file, const std::string& locale, int position,
                          const std::string& frame = "f") {
        return ExportItem{pics / file, locale, "phone", position, frame, std::nullopt, std::nullopt};
    };
    // An empty list has no problems at this level. The writer is the one that refuses it, with
    // "nothing to export".
    EXPECT_TRUE(ExportListing::problems({}).empty());
    // Both orientations of a size pass, 1320 × 2868 as well as 2868 × 1320.
    EXPECT_TRUE(ExportListing::problems({item("upright.png", "en-US", 1), item("side.png", "en-US", 2)}).empty());

    std::vector<ExportItem> eleven;
    for (int i = 1; i <= 11; ++i) eleven.push_back(item("upright.png", "en-US", i));
    // These ten are exactly the limit for de-DE. The alpha picture added below makes eleven, and
    // the missing one isn't counted, since its size can't be read; otherwise the message would say
    // 12.
    for (int i = 1; i <= 10; ++i) eleven.push_back(item("upright.png", "de-DE", i));
    // The locale ".." would put the file beside the export folder. The picture also has a wrong
    // size and an alpha channel, so one item has to yield three findings, not just the first.
    eleven.push_back(item("odd-alpha.png", "..", 1));
    // Positions 1 and 3 of de-DE are already taken with the same frame, so this item and the next
    // clash by name too. A clash is reported even for a file that can't be read.
    eleven.push_back(item("alpha.png", "de-DE", 1));
    eleven.push_back(item("missing.png", "de-DE", 3));
    const auto found = ExportListing::problems(eleven);
    const std::string category = AppStoreSizes::category({1320, 2868})->name;
    EXPECT_EQ(found, (std::vector<std::string>{
                         "../phone-01-f.png: would be written outside the export folder",
                         "../phone-01-f.png: 100 \u00D7 90 is not an App Store screenshot size",
                         "../phone-01-f.png: has an alpha channel",
                         "de-DE/phone-01-f.png: has an alpha channel",
                         "de-DE/phone-03-f.png: can't read " + (pics / "missing.png").string(),
                         "de-DE: " + category + ": 11 screenshots; App Store Connect takes at most 10",
                         "en-US: " + category + ": 11 screenshots; App Store Connect takes at most 10",
                         "de-DE/phone-01-f.png: 2 images would share this name",
                         "de-DE/phone-03-f.png: 2 images would share this name",
                     }));

    std::stop_source stop;
    stop.request_stop();
    // With the stop already requested, only the finding that needs no picture is left. Sizes,
    // alpha channels, counts and shared names are all gone from the result.
    EXPECT_EQ(ExportListing::problems(eleven, Cancellation(stop.get_token())),
              (std::vector<std::string>{"../phone-01-f.png: would be written outside the export folder"}));
}

// A picture whose header reads is still refused when the rest does not: cut
// off, holding fewer pixels than its header says, or with a wrong checksum.
TEST(AppStoreChecksTest, APictureMustReadWholeNotJustItsHeader) {
    ExportFixture f;
    const fs::path pics = f.root / "pics";
    writePNG(pics / "whole.png", 1320, 2868, 1);
    const QByteArray whole = bytes(pics / "whole.png");
    // A PNG chunk is a 4-byte length, a 4-byte type, the data and a CRC-32 over type and data,
    // without the length. The sum therefore starts at chunkAt + 4, covers length + 4 bytes and is
    // stored behind the data, high byte first.
    const auto withChecksum = [](QByteArray png, qsizetype chunkAt, qsizetype length) {
        const quint32 crc = static_cast<quint32>(
            ::crc32(0, reinterpret_cast<const Bytef*>(png.constData() + chunkAt + 4), static_cast<uInt>(length + 4)));
        for (int i = 0; i < 4; ++i) png[chunkAt + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
        return png;
    };
    writePNG(pics / "tiny.png", 4, 4, 1);
    QByteArray claimsMore = bytes(pics / "tiny.png");
    // IHDR follows the signature: length, type, then width and height.
    for (int i = 0; i < 4; ++i) {
        // PNG numbers are big-endian, so the shifts run 24, 16, 8, 0. The width 1320 is 0x0528 and
        // becomes the bytes 00 00 05 28 at offsets 16 to 19; the height follows at 20.
        claimsMore[16 + i] = static_cast<char>(1320u >> (24 - 8 * i));
        claimsMore[20 + i] = static_cast<char>(2868u >> (24 - 8 * i));
    }
    // Without a new checksum the header itself would be broken, and the picture would fail for
    // that instead of for its missing pixels. IHDR starts at 8 and has 13 data bytes: the sum
    // covers bytes 12 to 28 and goes to 29 to 32.
    claimsMore = withChecksum(claimsMore, 8, 13);
    QByteArray badChecksum = whole;
    // A PNG ends with an IEND chunk of 12 bytes, having no data. The byte at size - 13 is thus the
    // last checksum byte of the chunk before it, and changing it leaves the data itself whole.
    badChecksum[badChecksum.size() - 13] = static_cast<char>(badChecksum[badChecksum.size() - 13] ^ 0x5a);
    const std::pair<std::string, QByteArray> broken[] = {
        {"cut.png", whole.left(whole.size() / 2)},
        {"short.png", claimsMore},
        {"checksum.png", badChecksum},
    };
    // The whole picture goes first and must give no finding, which rules out size, locale and name
    // as reasons for refusing the others.
    std::vector<ExportItem> items{{pics / "whole.png", "en-US", "phone", 1, "f", std::nullopt, std::nullopt}};
    std::vector<std::string> expected;
    int position = 2;
    for (const auto& [name, content] : broken) {
        put(pics / name, content.toStdString());
        items.push_back({pics / name, "en-US", "phone", position, "f", std::nullopt, std::nullopt});
        // The item above has used the number already, so it is raised only here, once item and
        // sentence agree. The 0 in front is fixed text and suits positions up to 9.
        expected.push_back("en-US/phone-0" + std::to_string(position++) + "-f.png: can't read " +
                           (pics / name).string());
    }
    // The header alone reads as a valid App Store size, so a check that stopped at the size would
    // let short.png through.
    EXPECT_EQ(QImageReader(QString::fromStdString((pics / "short.png").string())).size(), QSize(1320, 2868));
    EXPECT_EQ(ExportListing::problems(items), expected);
}

// A picture whose header claims more than Veltrix draws is refused from the
// header, never inflated or decoded.
TEST(AppStoreChecksTest, APictureLargerThanVeltrixDrawsIsRefusedFromItsHeader) {
    ExportFixture f;
    const fs::path pics = f.root / "pics";
    veltrix::testing::writeBytes(pics / "claims.png", veltrix::testing::pngClaiming(20000, 20000));
    // Only one side of this picture is too long, 20000 × 2, which shows that the limit of 16384
    // holds for each side and not just for the area.
    veltrix::testing::writeWidePng(pics / "wide.png", 20000);
    const std::vector<ExportItem> items{
        {pics / "claims.png", "en-US", "phone", 1, "f", std::nullopt, std::nullopt},
        {pics / "wide.png", "en-US", "phone", 2, "f", std::nullopt, std::nullopt},
    };
    const std::string beyond = " px, more than Veltrix draws (at most 16384 a side)";
    // Each picture gets this one sentence and no second finding about its App Store size.
    EXPECT_EQ(ExportListing::problems(items),
              (std::vector<std::string>{
                  "en-US/phone-01-f.png: " + (pics / "claims.png").string() + " is 20000 \u00D7 20000" + beyond,
                  "en-US/phone-02-f.png: " + (pics / "wide.png").string() + " is 20000 \u00D7 2" + beyond}));
}

// A palette PNG reads as opaque Indexed8 whatever its transparency chunk
// says: an entry under 255 there is an alpha channel, all 255 is none.
TEST(AppStoreChecksTest, APalettePictureWithSeeThroughEntriesHasAlpha) {
    ExportFixture f;
    const fs::path pics = f.root / "pics";
    const auto palettePNG = [](QRgb first) {
        QImage picture(1320, 2868, QImage::Format_Indexed8);
        picture.setColorTable({first, qRgb(40, 120, 60)});
        // Every pixel uses entry 1, the opaque green; entry 0 is in the palette but drawn nowhere.
        // A see-through entry counts as alpha even so, because the palette is judged and not the
        // pixels.
        picture.fill(1);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return png;
    };
    const QByteArray seeThrough = palettePNG(qRgba(200, 10, 10, 0));
    const QByteArray opaque = palettePNG(qRgb(200, 10, 10));
    // Confirms that the encoder wrote a transparency chunk for one picture and none for the other.
    // Without that difference the cases below would prove nothing.
    ASSERT_TRUE(seeThrough.contains("tRNS"));
    ASSERT_FALSE(opaque.contains("tRNS"));
    // The opaque one with a tRNS chunk of two 255 entries before its image data.
    QByteArray chunk("\0\0\0\x02tRNS\xff\xff", 10);
    // The sum skips the 4 length bytes and covers the type and the two entries, 4 + 2 = 6 bytes.
    // The literal above is given its size of 10 because it begins with zero bytes and would
    // otherwise end at the first.
    const quint32 crc = static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), 6));
    for (int i = 0; i < 4; ++i) chunk.append(static_cast<char>(crc >> (24 - 8 * i)));
    QByteArray allOpaque = opaque;
    // indexOf finds the chunk's type, and the chunk begins 4 bytes earlier with its length.
    // Inserting there puts the new chunk between two whole ones, behind the palette and ahead of
    // the image data, where tRNS belongs.
    allOpaque.insert(allOpaque.indexOf("IDAT") - 4, chunk);
    put(pics / "see-through.png", seeThrough.toStdString());
    put(pics / "opaque.png", opaque.toStdString());
    put(pics / "all-opaque.png", allOpaque.toStdString());
    EXPECT_EQ(QImageReader(QString::fromStdString((pics / "see-through.png").string())).imageFormat(),
              QImage::Format_Indexed8);
    const auto item = [&](const std::string& file, int position) {
        return ExportItem{pics / file, "en-US", "phone", position, "f", std::nullopt, std::nullopt};
    };
    EXPECT_EQ(ExportListing::problems({item("see-through.png", 1), item("opaque.png", 2), item("all-opaque.png", 3)}),
              (std::vector<std::string>{"en-US/phone-01-f.png: has an alpha channel"}));
}

// The upload tool refuses a file whose bytes aren't what its name says, and
// App Store Connect takes still pictures: a picture is judged by its
// signature and chunks, never by its name.
TEST(AppStoreChecksTest, OnlyAStillPngPasses) {
    ExportFixture f;
    const fs::path pics = f.root / "pics";
    writePNG(pics / "still.png", 1320, 2868, 1);
    const QByteArray still = bytes(pics / "still.png");
    // The other formats are encoded at the same App Store size, so their size can't be what
    // refuses them.
    const auto encoded = [](const char* format) {
        return veltrix::testing::encodedPicture(1320, 2868, Qt::darkGreen, format);
    };
    // An animation control chunk (one frame, played once) before the image data.
    QByteArray acTL(
        "\0\0\0\x08"
        "acTL\0\0\0\x01\0\0\0\0",
        16);
    // The type and two 4-byte numbers make 12 bytes. The literal above is split because \x takes
    // in every hex digit that follows, and the a and c of acTL are such digits; the t of tRNS
    // isn't.
    const quint32 crc = static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(acTL.constData() + 4), 12));
    for (int i = 0; i < 4; ++i) acTL.append(static_cast<char>(crc >> (24 - 8 * i)));
    QByteArray animated = still;
    animated.insert(animated.indexOf("IDAT") - 4, acTL);
    put(pics / "jpeg.png", encoded("JPEG").toStdString());
    put(pics / "animated.png", animated.toStdString());
    put(pics / "bitmap.png", encoded("BMP").toStdString());
    // Qt goes by the content and reads this JPEG despite its .png name, at a valid size. Reading
    // and measuring alone would therefore accept it.
    ASSERT_EQ(QImageReader(QString::fromStdString((pics / "jpeg.png").string())).size(), QSize(1320, 2868));
    const auto item = [&](const std::string& file, int position) {
        return ExportItem{pics / file, "en-US", "phone", position, "f", std::nullopt, std::nullopt};
    };
    EXPECT_EQ(ExportListing::problems(
                  {item("still.png", 1), item("jpeg.png", 2), item("animated.png", 3), item("bitmap.png", 4)}),
              (std::vector<std::string>{
                  "en-US/phone-02-f.png: " + (pics / "jpeg.png").string() + " holds a JPEG picture, not a PNG",
                  "en-US/phone-03-f.png: " + (pics / "animated.png").string() +
                      " is an animated PNG; App Store Connect takes still pictures",
                  "en-US/phone-04-f.png: " + (pics / "bitmap.png").string() + " holds a BMP picture, not a PNG"}));
}

// A picture whose bytes are the ones its record's digest names is the one
// the engine wrote whole and is taken without decoding; any other is decoded.
// The cut picture with its own digest shows that no decode took place.
TEST(AppStoreChecksTest, APictureIsDecodedUnlessItsBytesAreTheOnesItsRecordNames) {
    ExportFixture f;
    const fs::path pics = f.root / "pics";
    writePNG(pics / "whole.png", 1320, 2868, 1);
    const QByteArray whole = bytes(pics / "whole.png");
    // Half of the file still holds the header, so the size reads as valid and only decoding the
    // pixels shows the cut.
    const QByteArray cut = whole.left(whole.size() / 2);
    put(pics / "cut-over-capture.png", cut.toStdString());
    put(pics / "cut-as-recorded.png", cut.toStdString());
    const auto item = [&](const std::string& file, int position, std::optional<std::string> digest) {
        return ExportItem{pics / file, "en-US", "phone", position, "f", std::nullopt, std::nullopt, std::move(digest)};
    };
    // A digest that doesn't match is no refusal by itself, only a reason to decode: whole.png
    // passes with one, and cut-over-capture.png fails because its pixels can't be read.
    const std::vector<ExportItem> items{
        item("cut-over-capture.png", 1, sha256Hex(whole)),  // cut after the engine wrote it
        item("cut-as-recorded.png", 2, sha256Hex(cut)),
        item("whole.png", 3, std::string(64, '0')),  // a stale digest: decoded, and whole
    };
    EXPECT_EQ(ExportListing::problems(items), (std::vector<std::string>{"en-US/phone-01-f.png: can't read " +
                                                                        (pics / "cut-over-capture.png").string()}));
}

TEST(ExportFilesTest, MarkerAndJournal) {
    const ExportMarker marker{{"en-US/a.png", "en-US/iPhone/a-01.png"}, "ID"};
    // The text is fixed byte for byte: no spaces, slashes written as \/, and files before id. The
    // journal has its keys the other way round.
    EXPECT_EQ(marker.encoded(), R"({"files":["en-US\/a.png","en-US\/iPhone\/a-01.png"],"id":"ID"})");
    EXPECT_EQ(ExportJournal({"J", {"a/b.png"}}).encoded(), R"({"id":"J","files":["a\/b.png"]})");
    struct Case {
        QByteArray bytes;
        std::optional<ExportMarker> marker;
    };
    // Reading is looser than writing: another key order, spaces, an unknown key and a missing id
    // are accepted. The files list has to be there and hold strings; without that there is no
    // marker, and the writer treats the folder as one it didn't write.
    const std::vector<Case> cases{
        {marker.encoded(), marker},
        {R"({"id": "ID", "extra": 1, "files": ["en-US/a.png", "en-US/iPhone/a-01.png"]})", marker},
        {R"({"files": []})", ExportMarker{{}, std::nullopt}},
        {R"({"id": "x"})", std::nullopt},
        {"not json", std::nullopt},
        {R"({"files": [1]})", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportMarker::decoded(c.bytes), c.marker) << c.bytes.toStdString();
    EXPECT_EQ(ExportJournal::decoded(R"({"files": ["a\/b.png"], "id": "J"})"), (ExportJournal{"J", {"a/b.png"}}));
    // A journal needs its id, unlike a marker. In the recovery tests a marker with the journal's
    // id means that the swap had finished, and a different one means that it has to be undone.
    EXPECT_EQ(ExportJournal::decoded(R"({"files": []})"), std::nullopt);

    // A usable path is a locale folder, at most one device folder, and a .png file.
    for (const char* good : {"en-US/a.png", "en-US/iPhone/a-01.png"})
        EXPECT_TRUE(ExportMarker::isUsablePath(good)) << good;
    // In turn: no folder, a folder too many, a climb out of the export, another suffix, and an
    // empty part. The marker's paths decide which files the next export takes away, so none of
    // these may count.
    for (const char* bad : {"a.png", "en-US/x/y/a.png", "../a.png", "en-US/a.jpg", "en-US//a.png"}) {
        EXPECT_FALSE(ExportMarker::isUsablePath(bad)) << bad;
    }
    // The hex digits may be of either case; this name mixes both.
    EXPECT_TRUE(ExportJournal::isStagingName(".lumeno-export-0F1E2D3C-4B5A-6978-8796-a5b4c3d2e1f0"));
    // In turn: no UUID, a word instead of one, a last group one digit short, a 0 where the first
    // hyphen belongs, and no leading dot. Recovery acts on folders by name, so near misses must
    // stay out.
    for (const char* bad :
         {".lumeno-export-", ".lumeno-export-notauuid", ".lumeno-export-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F",
          ".lumeno-export-0F1E2D3C04B5A-6978-8796-A5B4C3D2E1F0",
          "lumeno-export-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}) {
        EXPECT_FALSE(ExportJournal::isStagingName(bad)) << bad;
    }
}

}  // namespace
}  // namespace veltrix::exporttest
