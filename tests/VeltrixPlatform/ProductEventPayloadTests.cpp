#include "VeltrixPlatform/ProductEventPayload.h"

#include "VeltrixKit/Core/Json.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

TEST(ProductEvents, RawValuesAreExact) {
    EXPECT_EQ(productEvent("own_app_export_completed"), ProductEvent::ownAppExportCompleted);
    EXPECT_EQ(productEvent("Own_App_Export_Completed"), std::nullopt);
    for (ProductEvent event : {ProductEvent::ownAppCaptureCompleted, ProductEvent::ownAppExportCompleted,
                               ProductEvent::ownAppWorkflowOpened})
        EXPECT_EQ(productEvent(rawValue(event)), event);
    EXPECT_EQ(productSurface("cli"), ProductSurface::cli);
    EXPECT_EQ(productSurface("gui"), ProductSurface::gui);
    EXPECT_EQ(productSurface("GUI"), std::nullopt);
}

TEST(ProductEventPayload, BuildNumberTakesPlainPositiveDecimalsOnly) {
    const std::vector<std::pair<std::optional<std::string_view>, std::optional<int>>> cases{
        {"1", 1},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"0", std::nullopt},
        {"007", std::nullopt},
        {"+5", std::nullopt},
        {"1.0", std::nullopt},
        {" 5", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(buildNumber(text), expected) << text.value_or("(none)");
}

TEST(ProductEventPayload, EncodesTheFixedFieldsInOrderAndDecodesBack) {
    const ProductEventPayload payload("A1B2C3D4-0000-4000-8000-000000000000", "e/1", "1.2.3", 42, ProductSurface::cli,
                                      ProductEvent::ownAppCaptureCompleted);
    EXPECT_EQ(body(payload).toStdString(),
              R"({"schemaVersion":1,"appID":"lumeno","analyticsID":"A1B2C3D4-0000-4000-8000-000000000000",)"
              R"("eventID":"e\/1","appVersion":"1.2.3","buildNumber":42,"surface":"cli",)"
              R"("event":"own_app_capture_completed","consent":"granted"})");
    ProductEventPayload decoded;
    decode(json::Value::parse(body(payload)), decoded);
    EXPECT_EQ(decoded, payload);
}

TEST(ProductEventPayload, DecodingNeedsEveryKeyWithItsType) {
    const QByteArray whole =
        body(ProductEventPayload("a", "e", "", 1, ProductSurface::gui, ProductEvent::ownAppWorkflowOpened));
    ProductEventPayload decoded;
    decode(json::Value::parse(QByteArray(whole).replace("}", R"(,"extra":true})")), decoded);
    EXPECT_EQ(decoded.event, "own_app_workflow_opened");

    const std::vector<std::pair<QByteArray, QByteArray>> broken{
        {R"(,"consent":"granted")", ""},
        {R"("schemaVersion":1,)", ""},
        {R"("buildNumber":1)", R"("buildNumber":"1")"},
        {R"("appVersion":"")", R"("appVersion":null)"},
    };
    for (const auto& [from, to] : broken) {
        const QByteArray text = QByteArray(whole).replace(from, to);
        ASSERT_NE(text, whole) << from.toStdString();
        EXPECT_THROW(decode(json::Value::parse(text), decoded), json::DecodingError) << text.toStdString();
    }
}

}  // namespace
}  // namespace veltrix
