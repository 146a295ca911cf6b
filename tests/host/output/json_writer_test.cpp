/*
 * Pins down the exact text that JsonQuote and JsonWriter produce. Quoting is compared string by
 * string, layout through one nested document built by chained calls, and numbers by parsing the
 * printed text back to the same value. In the nested document a key comes before its value, and
 * text() is read after the outermost object is closed.
 */
#include "host/output/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace calvento::host
{
namespace
{

TEST(JsonWriter, QuotesEscapesAndRepairsText)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\""},
        {"bad \xff lead", "\"bad \\ufffd lead\""},
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(JsonQuote(c.in), c.out);
    }
}

TEST(JsonWriter, WritesNestedDocumentsWithShortestNumbers)
{
    JsonWriter json;
    json.beginObject();
    json.key("name").string("Calvento");
    json.key("empty").beginArray().endArray();
    json.key("list").beginArray().number(1).number(int64_t{-20009}).endArray();
    // Floats have their own call because 0.03f widened to double is 0.029999999329447746 and would
    // print that long; as a float, 0.03 is enough to identify it.
    json.key("single").singleNumber(0.03f);
    json.key("double").number(0.1);
    // JSON has no literal for NaN or infinity, so both come out as null.
    json.key("nan").number(std::nan(""));
    json.key("inf").singleNumber(std::numeric_limits<float>::infinity());
    json.key("flags").beginObject().key("on").boolean(true).key("none").null().endObject();
    json.endObject();
    EXPECT_EQ(json.text(), "{\n"
                           "  \"name\": \"Calvento\",\n"
                           "  \"empty\": [],\n"
                           "  \"list\": [\n"
                           "    1,\n"
                           "    -20009\n"
                           "  ],\n"
                           "  \"single\": 0.03,\n"
                           "  \"double\": 0.1,\n"
                           "  \"nan\": null,\n"
                           "  \"inf\": null,\n"
                           "  \"flags\": {\n"
                           "    \"on\": true,\n"
                           "    \"none\": null\n"
                           "  }\n"
                           "}\n");
}

TEST(JsonWriter, NumbersReadBackExactly)
{
    const float singles[] = {0.0299999993f, 0.5f, 1.0f, 0.2f, 1e-7f, 123456.789f, -0.0f};
    for (float value : singles)
    {
        JsonWriter json;
        json.singleNumber(value);
        EXPECT_EQ(std::strtof(json.text().c_str(), nullptr), value) << json.text();
    }
    const double doubles[] = {0.1, 1.0 / 3.0, 0.029999999329447746, 1e300};
    for (double value : doubles)
    {
        JsonWriter json;
        json.number(value);
        EXPECT_EQ(std::strtod(json.text().c_str(), nullptr), value) << json.text();
    }
}

} // namespace
} // namespace calvento::host
