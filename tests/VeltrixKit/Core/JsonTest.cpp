#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/JsonCoding.h"
#include "tests/support/CommaDecimalLocale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace veltrix::json;
using Kind = DecodingError::Kind;

namespace {

// Runs `read` and returns the decoding error it throws; fails the test when it doesn't throw.
template <class F>
DecodingError errorOf(F read) {
    try {
        read();
    } catch (const DecodingError& e) {
        return e;
    }
    ADD_FAILURE() << "no DecodingError thrown";
    return DecodingError(Kind::DataCorrupted, {}, "");
}

// The error of reading `bytes`, checked as bad data at no coding path that says `description`.
DecodingError corrupted(const QByteArray& bytes, const std::string& description) {
    const DecodingError e = errorOf([&] { Value::parse(bytes); });
    EXPECT_EQ(e.kind(), Kind::DataCorrupted);
    EXPECT_TRUE(e.codingPath().empty());
    EXPECT_EQ(e.description(), description);
    return e;
}

std::string written(const Node& n, WriteOptions o = {}) { return write(n, o).toStdString(); }

}  // namespace

// ---- Reading

TEST(JsonReader, ReadsTypedValuesWithTheirPaths) {
    const Value doc = Value::parse(R"({"app": {"bundleId": "com.x", "build": null},
                                       "sets": {"store": {"frames": [{"n": 1}, {"n": 2.5}, {"n": true}]}}})");
    EXPECT_EQ(doc.required("app").required("bundleId").string(), "com.x");
    EXPECT_TRUE(doc.required("app").contains("build"));
    EXPECT_FALSE(doc.required("app").optional("build").has_value());
    EXPECT_FALSE(doc.required("app").optional("absent").has_value());

    const std::vector<Value> frames = doc.required("sets").required("store").required("frames").array();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].required("n").intValue(), 1);
    EXPECT_EQ(frames[1].required("n").number(), 2.5);
    EXPECT_TRUE(frames[2].required("n").boolean());
    const CodingPath expected{CodingKey::member("sets"), CodingKey::member("store"), CodingKey::member("frames"),
                              CodingKey::index(2), CodingKey::member("n")};
    EXPECT_EQ(frames[2].required("n").path(), expected);
}

TEST(JsonReader, ErrorsCarryKindPathAndPlainDescription) {
    const Value doc = Value::parse(R"({"app": {"bundleId": 5, "name": null}, "list": [1, "two"], "o": {}})");
    struct Case {
        const char* name;
        std::function<void()> read;
        Kind kind;
        std::string what;
    };
    const std::vector<Case> cases = {
        {"string from number", [&] { doc.required("app").required("bundleId").string(); }, Kind::TypeMismatch,
         "app.bundleId: Expected to decode String but found a number instead."},
        {"null string", [&] { doc.required("app").required("name").string(); }, Kind::ValueNotFound,
         "app.name: Expected String value but found null instead."},
        {"missing key", [&] { doc.required("app").required("build"); }, Kind::KeyNotFound,
         "app: No value associated with key \"build\"."},
        {"array element", [&] { doc.required("list").array()[1].intValue(); }, Kind::TypeMismatch,
         "list[1]: Expected to decode Int but found a string instead."},
        {"object wanted", [&] { doc.required("list").required("x"); }, Kind::TypeMismatch,
         "list: Expected to decode Object but found an array instead."},
        {"array wanted", [&] { doc.required("o").array(); }, Kind::TypeMismatch,
         "o: Expected to decode Array but found an object instead."},
        {"top-level missing key", [&] { doc.required("flows"); }, Kind::KeyNotFound,
         "No value associated with key \"flows\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodingError e = errorOf(c.read);
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.what(), c.what);
    }
    const DecodingError missing = errorOf([&] { doc.required("app").required("build"); });
    EXPECT_EQ(missing.missingKey(), "build");
    EXPECT_EQ(missing.codingPath(), CodingPath{CodingKey::member("app")});
    EXPECT_EQ(missing.description(), "No value associated with key \"build\".");
}

TEST(JsonReader, IntegersMustBeWholeAndInRange) {
    const Value doc = Value::parse(R"([15, 15.0, 1.5, 9007199254740993, 3000000000, 9223372036854775808, -7])");
    const std::vector<Value> v = doc.array();
    EXPECT_EQ(v[0].intValue(), 15);
    EXPECT_EQ(v[1].intValue(), 15);
    EXPECT_EQ(errorOf([&] { v[2].intValue(); }).description(), "Parsed JSON number <1.5> does not fit in Int.");
    EXPECT_EQ(v[3].integer(), 9007199254740993);  // exact, not rounded through a double
    EXPECT_EQ(v[4].integer(), 3000000000);
    EXPECT_EQ(errorOf([&] { v[4].intValue(); }).kind(), Kind::TypeMismatch);
    EXPECT_EQ(errorOf([&] { v[5].integer(); }).kind(), Kind::TypeMismatch);
    EXPECT_EQ(v[6].intValue(), -7);
}

TEST(JsonReader, MembersComeSortedByKey) {
    const Value doc = Value::parse(R"({"b": 1, "a": 2, "\u00e9": 3, "Z": 4})");
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.members()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Z", "a", "b", "\u00e9"}));
    EXPECT_EQ(doc.members()[1].second.path(), CodingPath{CodingKey::member("a")});
    // One at a time, in the same order, each value at its own path.
    std::vector<std::pair<std::string, int>> visited;
    Value::parse(R"({"b": 1, "\u0063": 5, "a": 2})").eachMember([&](std::string key, const Value& value) {
        EXPECT_EQ(value.path(), CodingPath{CodingKey::member(key)});
        visited.emplace_back(std::move(key), value.intValue());
    });
    EXPECT_EQ(visited, (std::vector<std::pair<std::string, int>>{{"a", 2}, {"b", 1}, {"c", 5}}));
}

TEST(JsonReader, ReadsTopLevelScalars) {
    EXPECT_EQ(Value::parse("  \"x\" ").string(), "x");
    EXPECT_EQ(Value::parse("42").intValue(), 42);
    EXPECT_TRUE(Value::parse("null").isNull());
}

TEST(JsonReader, SkipsAByteOrderMark) {
    EXPECT_EQ(Value::parse("\xEF\xBB\xBF{\"a\": 1}").required("a").intValue(), 1);
    EXPECT_EQ(Value::parse("\xEF\xBB\xBF\"x\"").string(), "x");
}

TEST(JsonReader, BadInputIsDataCorruptedWithAClearSentence) {
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::string deepObjects = [] {
        std::string s;
        for (int i = 0; i < 5000; ++i) s += "{\"a\":";
        s += "1";
        s += std::string(5000, '}');
        return s;
    }();
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"empty", "", "The given data was not valid JSON."},
        {"blank", "   \n", "The given data was not valid JSON."},
        {"garbage", QByteArray("\x01\xff\xfe\x00\x7f", 5), "The given data was not valid JSON."},
        {"truncated", "{\"a\": [1, 2", "The given data was not valid JSON."},
        {"trailing garbage", "[1] x", "The given data was not valid JSON."},
        {"two scalars", "1, 2", "The given data was not valid JSON."},
        {"deep arrays", QByteArray::fromStdString(deep), "The given data was not valid JSON: it is nested too deeply."},
        {"deep objects", QByteArray::fromStdString(deepObjects),
         "The given data was not valid JSON: it is nested too deeply."},
        {"huge number", "{\"n\": 1e400}", "The given data was not valid JSON: the number 1e400 is out of range."},
        {"huge negative", "[-1E+400, 2]", "The given data was not valid JSON: the number -1E+400 is out of range."},
        {"huge scalar", "1e400", "The given data was not valid JSON: the number 1e400 is out of range."},
        {"bad UTF-8 in text", "[\"\xff\"]", "The given data was not valid JSON: it is not UTF-8 text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corrupted(c.bytes, c.description);
    }
}

// The reader gives what Qt's gives, also for what it leaves to Qt's reader
// (a control character, "1."): escapes, whole numbers exact.
TEST(JsonReader, ReadsWhatQtsReaderReads) {
    const QByteArray texts[] = {
        R"({"a": 1, "b": [true, false, null], "c": {"x": "y", "a": {"a": 2}}})",
        R"(["caf\u00e9", "\ud83c\udf31 tab\there", "\"q\" \\ \/ \b\f\n\r", "plain Ã©"])",
        R"([0, -0, 15, 15.0, 1.5e3, -2.25E-2, 9007199254740993, 9223372036854775808])",
        "[\"a\x01b\", 1.]",
        R"(  {"nested": {"deeper": [[], {}, [1, [2, [3]]]]}}  )",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QJsonParseError error{};
        const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const QJsonValue expected = qt.isArray() ? QJsonValue(qt.array()) : QJsonValue(qt.object());
        EXPECT_EQ(Value::parse(text).raw(), expected);
    }
    EXPECT_EQ(Value::parse(R"(["\ud83c\udf31"])").array()[0].string(), "\xF0\x9F\x8C\xB1");
}

// What Qt's reader takes but readers disagree on is refused where it stands:
// a key given twice (the last would win here, the first elsewhere), a NUL
// inside a string, half of a surrogate pair.
TEST(JsonReader, RefusesWhatReadersDisagreeOn) {
    std::string many = "{";
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    many += "\"k7\": 0}";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string description;
        std::optional<std::int64_t> offset;
    };
    const std::string twice = "The given data was not valid JSON: the key ";
    const std::string half = "The given data was not valid JSON: a \\u escape gives half a surrogate pair.";
    const std::vector<Case> cases = {
        {"key twice", R"({"app": {"bundleId": "a", "x": 1, "bundleId": "b"}})", twice + "\"bundleId\" is given twice.",
         34},
        {"key twice, once escaped", R"({"k": 1, "\u006b": 2})", twice + "\"k\" is given twice.", 9},
        {"key twice in a large object", QByteArray::fromStdString(many), twice + "\"k7\" is given twice.",
         static_cast<std::int64_t>(many.size() - 8)},
        {"key twice beside what Qt alone reads", "{\"a\": 1., \"a\": 2}", twice + "\"a\" is given twice.", 10},
        {"key twice, once escaped, beside what Qt alone reads", "{\"a\": 1., \"\\u0061\": 2}",
         "The given data was not valid JSON: an object gives a key twice.", std::nullopt},
        {"NUL in a string", QByteArray("[\"a\0b\"]", 7),
         "The given data was not valid JSON: a NUL character inside a string.", 3},
        {"lone high surrogate", R"(["\ud800"])", half, 2},
        {"lone low surrogate", R"(["x\udc00"])", half, 3},
        {"high surrogate before a letter", R"(["\ud800\u0041"])", half, 2},
        {"lone surrogate beside a control character", "[\"\x01\", \"\\uD800\"]", half, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(corrupted(c.bytes, c.description).offset(), c.offset);
    }
    EXPECT_EQ(placed(errorOf([] { Value::parse("{\"a\": 1,\n \"a\": 2}"); }), "project.json", "{\"a\": 1,\n \"a\": 2}")
                  .description(),
              "project.json, line 2, column 2: " + twice + "\"a\" is given twice.");
}

TEST(JsonReader, NestingWithinTheLimitReads) {
    const std::string deep = std::string(500, '[') + "7" + std::string(500, ']');
    Value v = Value::parse(QByteArray::fromStdString(deep));
    for (int i = 0; i < 500; ++i) v = v.array().at(0);
    EXPECT_EQ(v.intValue(), 7);
}

TEST(JsonReader, FailRaisesAtTheValuesPath) {
    const Value doc = Value::parse(R"({"size": "Large"})");
    const DecodingError e = errorOf([&] { doc.required("size").fail(Kind::DataCorrupted, "not a size"); });
    EXPECT_EQ(e.what(), std::string("size: not a size"));
}

TEST(JsonReader, OptionalAndArrayHelpers) {
    const Value doc = Value::parse(R"({"a": "x", "b": null, "list": ["p", "q"], "map": {"k": 1}})");
    std::optional<std::string> a, b, c;
    decodeOptional(doc, "a", a);
    decodeOptional(doc, "b", b);
    decodeOptional(doc, "c", c);
    EXPECT_EQ(a, "x");
    EXPECT_FALSE(b.has_value());
    EXPECT_FALSE(c.has_value());
    EXPECT_EQ(decodeArray<std::string>(doc.required("list")), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ((decodeMap<int>(doc.required("map"))), (std::map<std::string, int>{{"k", 1}}));
}

// ---- Writing

TEST(JsonWriter, PrettyAndCompactLayouts) {
    Node inner = Node::object();
    inner.set("z", 1).set("a", Node::array());
    Node root = Node::object();
    root.set("b", Node::array().push(1).push("two"));
    root.set("a", inner);
    root.set("e", Node::object());
    root.set("n", nullptr);

    EXPECT_EQ(written(root),
              "{\n"
              "  \"a\": {\n"
              "    \"a\": [],\n"
              "    \"z\": 1\n"
              "  },\n"
              "  \"b\": [\n"
              "    1,\n"
              "    \"two\"\n"
              "  ],\n"
              "  \"e\": {},\n"
              "  \"n\": null\n"
              "}");
    EXPECT_EQ(written(root, {.pretty = false}), R"({"a":{"a":[],"z":1},"b":[1,"two"],"e":{},"n":null})");
    EXPECT_EQ(written(root, {.pretty = false, .sortKeys = false}),
              R"({"b":[1,"two"],"a":{"z":1,"a":[]},"e":{},"n":null})");
    EXPECT_EQ(written(Node::array(), {.trailingNewline = true}), "[]\n");
    EXPECT_EQ(written(true), "true");
    EXPECT_EQ(written(Node::array().push(qint64{-5}).push(std::size_t{7}).push(std::string_view("v"))),
              "[\n  -5,\n  7,\n  \"v\"\n]");
}

TEST(JsonWriter, SetReplacesInPlaceAndKeysSortByUtf8Bytes) {
    Node n = Node::object();
    n.set("b", 1).set("\u00e9", 2).set("B", 3).set("b", 4);
    EXPECT_TRUE(n.contains("B"));
    EXPECT_EQ(n.members().size(), 3u);
    EXPECT_EQ(written(n, {.pretty = false, .sortKeys = false}), "{\"b\":4,\"\u00e9\":2,\"B\":3}");
    EXPECT_EQ(written(n, {.pretty = false}), "{\"B\":3,\"b\":4,\"\u00e9\":2}");
}

TEST(JsonWriter, AnObjectOfManyKeysReplacesInPlaceAndItsCopiesStayApart) {
    Node n = Node::object();
    for (int i = 0; i < 1000; ++i) n.set("k" + std::to_string(i), i);
    n.set("k40", -40).set("k999", -999);
    ASSERT_EQ(n.members().size(), 1000u);
    EXPECT_EQ(n.members()[40], (std::pair<std::string, Node>{"k40", Node(-40)}));
    EXPECT_EQ(n.members()[999].second, Node(-999));
    EXPECT_TRUE(n.contains("k0"));
    EXPECT_FALSE(n.contains("k1000"));

    Node copy = n;
    copy.set("k1", -1).set("new", 1);
    EXPECT_EQ(n.members()[1].second, Node(1));
    EXPECT_FALSE(n.contains("new"));
    EXPECT_EQ(copy.members().size(), 1001u);
    EXPECT_EQ(copy.members()[1].second, Node(-1));

    // Built another way, the same members are the same value.
    Node again = Node::object();
    for (const auto& [key, value] : n.members()) again.set(key, value);
    EXPECT_EQ(again, n);
    EXPECT_NE(copy, n);
}

TEST(JsonWriter, EscapesStrings) {
    struct Case {
        std::string in;
        bool escapeSlashes;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a/b", false, R"("a/b")"},
        {"a/b", true, R"("a\/b")"},
        {"q\"b\\", false, R"("q\"b\\")"},
        {"l\nt\tr\r", false, R"("l\nt\tr\r")"},
        {std::string("\x01\x1f\x7f", 3), false, "\"\\u0001\\u001f\x7f\""},
        {std::string("nul\0x", 5), false, R"("nul\u0000x")"},
        {"caf\u00e9 \u2014 \U0001F600", false, "\"caf\u00e9 \u2014 \U0001F600\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(written(Node(c.in), {.escapeSlashes = c.escapeSlashes}), c.out);
    }
}

TEST(JsonWriter, StringsRoundTripThroughTheReader) {
    const std::string text = std::string("a\0\x01\"\\/\n\u00e9\U0001F600", 14);
    const Value back = Value::parse(write(Node::array().push(text), {.escapeSlashes = true}));
    EXPECT_EQ(back.array().at(0).string(), text);
}

TEST(JsonWriter, RefusesInvalidUtf8) {
    EXPECT_THROW(write(Node(std::string("\xff"))), EncodingError);
    EXPECT_THROW(write(Node(std::string("\xc3"))), EncodingError);          // cut short
    EXPECT_THROW(write(Node(std::string("\xed\xa0\x80"))), EncodingError);  // a lone surrogate
}

TEST(JsonWriter, NumbersAreShortestAndLocaleFree) {
    struct Case {
        Node node;
        std::string out;
    };
    const std::vector<Case> cases = {
        {Node(0.0002), "0.0002"},
        {Node(1e-7), "1e-7"},
        {Node(0.000001), "0.000001"},
        {Node(-1.5e-10), "-1.5e-10"},
        {Node(15.0), "15"},
        {Node(-3.0), "-3"},
        {Node(0.1), "0.1"},
        {Node(2.5), "2.5"},
        {Node(1e21), "1e+21"},
        {Node(1e20), "100000000000000000000"},
        {Node(1.5e300), "1.5e+300"},
        {Node(123456.789), "123456.789"},
        {Node(-0.0), "-0"},
        {Node(0.0), "0"},
        {Node(9007199254740992.0), "9007199254740992"},
        {Node(std::int64_t{9007199254740993}), "9007199254740993"},
        {Node(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Node(1.0 / 3.0), "0.3333333333333333"},
    };
    {
        veltrix::testing::CommaDecimalLocale comma;  // a decimal comma must not leak in
        ASSERT_EQ(comma.problem(), "");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.out);
            EXPECT_EQ(written(c.node), c.out);
        }
    }
    EXPECT_EQ(formatNumber(0.0002), "0.0002");
}

TEST(JsonWriter, DoublesRoundTrip) {
    for (double d : {0.1, 1e-300, 123456.789, 5e-324, 1.7976931348623157e308, 0.0002}) {
        const Value back = Value::parse(write(Node::array().push(d)));
        EXPECT_EQ(back.array().at(0).number(), d);
    }
}

TEST(JsonWriter, RefusesNonFiniteNumbers) {
    for (double d : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(write(Node::object().set("x", d)), EncodingError);
        EXPECT_THROW(formatNumber(d), EncodingError);
    }
}

TEST(JsonWriter, OptionalFieldsAreLeftOut) {
    Node n = Node::object();
    encodeOptional(n, "a", std::optional<std::string>("x"));
    encodeOptional(n, "b", std::optional<int>());
    encodeOptional(n, "c", std::optional<int>(0));
    EXPECT_EQ(written(n, {.pretty = false}), R"({"a":"x","c":0})");
}

TEST(JsonTextWriter, WritesTheBytesWriteGivesTheSameValues) {
    Node inner = Node::object();
    inner.set("b", Node::array());
    inner.set("a", Node::object());
    Node list = Node::array();
    list.push(1);
    list.push("two\n");
    list.push(inner);
    Node whole = Node::object();
    whole.set("empty", Node::object());
    whole.set("flag", false);
    whole.set("list", list);
    whole.set("z", std::int64_t{-7});

    for (const WriteOptions& options : {WriteOptions{}, WriteOptions{false, true, true, true}}) {
        TextWriter out(options);
        out.beginObject();
        out.key("empty");
        out.beginObject();
        out.endObject();
        out.set("flag", false);
        out.key("list");
        out.beginArray();
        out.value(1);
        out.value("two\n");
        out.value(inner);
        out.endArray();
        out.set("z", std::int64_t{-7});
        out.endObject();
        EXPECT_EQ(out.bytes().toStdString(), write(whole, options).toStdString());
    }
    TextWriter bad(WriteOptions{});
    EXPECT_THROW(bad.value("\xC3"), EncodingError);
}
