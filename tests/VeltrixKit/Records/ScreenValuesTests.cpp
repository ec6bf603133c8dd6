// The records' values of a screen: element frames with the unit rectangles
// beside them, and the stored form of the signed-out evidence.

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/UnitRect.h"
#include "VeltrixKit/Records/ElementFrame.h"
#include "VeltrixKit/Records/SignedOutEvidence.h"

#include <QRectF>

#include <gtest/gtest.h>

using namespace veltrix;

TEST(Image, UnionOfUnitRectsAndElementFrames) {
    // The first spans 0.1 to 0.4 across and 0.2 to 0.3 down, the second 0.5 to 0.7 and 0.1 to 0.3.
    // The union therefore runs from 0.1 to 0.7 and from 0.1 to 0.3, covering the gap between them.
    const UnitRect a{0.1, 0.2, 0.3, 0.1}, b{0.5, 0.1, 0.2, 0.2};
    const UnitRect u = a.united(b);
    EXPECT_DOUBLE_EQ(u.x, 0.1);
    EXPECT_DOUBLE_EQ(u.y, 0.1);
    EXPECT_DOUBLE_EQ(u.width, 0.6);
    EXPECT_DOUBLE_EQ(u.height, 0.2);
    const UnitRect self = a.united(a);
    EXPECT_DOUBLE_EQ(self.width, a.width);
    EXPECT_DOUBLE_EQ(self.height, a.height);
    EXPECT_EQ(self.x, a.x);
    EXPECT_EQ(a.united(UnitRect::whole()), UnitRect::whole());

    // A negative width is turned round: the left edge becomes 50 - 20 = 30 and the width 20.
    EXPECT_EQ(ElementFrame::of(QRectF(50, 10, -20, 5)), (ElementFrame{30, 10, 20, 5}));
    EXPECT_FALSE(ElementFrame::of(std::nullopt));
}

TEST(Image, SignedOutEvidenceStoredForm) {
    SignedOutEvidence evidence{
        "s/en/phone/light/home", "iPhone",
        SignedOutEvidence::SecureField{"TextField", "Password", std::nullopt, ElementFrame{1, 2, 3, 4}, std::nullopt},
        false, std::nullopt};
    // Optional values that aren't set leave no key behind, and the keys are sorted.
    const QByteArray text = json::write(encode(evidence), {false, true, false, false});
    EXPECT_EQ(
        text,
        R"({"clockTurnedOff":false,"foundBy":"s/en/phone/light/home","secureField":{"frame":{"height":4,"width":3,"x":1,"y":2},"label":"Password","type":"TextField"},"simulator":"iPhone"})");
    SignedOutEvidence back;
    decode(json::Value::parse(text), back);
    EXPECT_EQ(back, evidence);
    // This text lacks clockTurnedOff, so it is refused rather than read as false. The next one has
    // it, but its frame gives x alone.
    EXPECT_THROW(decode(json::Value::parse(R"({"foundBy":"a","simulator":"b"})"), back), json::DecodingError);
    EXPECT_THROW(decode(json::Value::parse(
                            R"({"foundBy":"a","simulator":"b","clockTurnedOff":true,"secureField":{"frame":{"x":1}}})"),
                        back),
                 json::DecodingError);
}
