/*
 * Pins down the parameter list and the calls that describe, convert and look up its entries. A
 * table written out by hand is compared with the model in list order, and the shared identifiers
 * and the packet registrations are checked against the same order. Other tests cover display
 * texts, whole numbers and frequencies carried in normalized values, the message block and unknown
 * identifiers. Most tests use the fixture's initialized model, and refused calls are also checked
 * for leaving their outputs alone.
 */
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"
#include "tests/parameters/ParametersFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// What the model should report for one parameter; the position in the table is the expected list
// index.
struct Row
{
    std::string id;
    std::string name;
    double defaultValue;
    int32_t steps;
    AAX_EParameterType type;
};

// 1 bypass, 20 Par, 20 Men and 5 more make 46 rows. The order matters, because saved records and
// field indices follow it.
std::vector<Row> ExpectedTable()
{
    std::vector<Row> rows;
    rows.push_back({"MasterBypassID", "Bypass", 0.0, 2, AAX_eParameterType_Discrete});
    for (int i = 1; i <= 20; ++i)
    {
        const std::string id = "Par" + std::to_string(i);
        // Par1 is the only switch whose default is 1.0.
        rows.push_back({id, id, i == 1 ? 1.0 : 0.0, 1000, AAX_eParameterType_Continuous});
    }
    for (int i = 1; i <= 20; ++i)
    {
        const std::string id = "Men" + std::to_string(i);
        rows.push_back({id, id, 0.0, 1000, AAX_eParameterType_Continuous});
    }
    // Two steps but continuous, unlike the bypass, which is two steps and discrete.
    rows.push_back({"chkfr", "chkfr", 0.0, 2, AAX_eParameterType_Continuous});
    rows.push_back({"minfr", "MinFrq", 0.0, 100, AAX_eParameterType_Continuous});
    rows.push_back({"maxfr", "MaxFrq", 0.5, 100, AAX_eParameterType_Continuous});
    rows.push_back({"NTools", "NTools", 0.0, 20, AAX_eParameterType_Continuous});
    rows.push_back({"Comm", "Comm", 0.0, 100, AAX_eParameterType_Continuous});
    return rows;
}

TEST_F(ParametersTest, ListHoldsTheFortySixParametersInOrder)
{
    const std::vector<Row> rows = ExpectedTable();
    int32_t count = 0;
    ASSERT_EQ(model->GetNumberOfParameters(&count), AAX_SUCCESS);
    ASSERT_EQ(count, 46);
    ASSERT_EQ(rows.size(), 46u);

    for (int32_t index = 0; index < count; ++index)
    {
        const Row& row = rows[static_cast<size_t>(index)];
        SCOPED_TRACE(row.id);
        AAX_CString id, name;
        ASSERT_EQ(model->GetParameterIDFromIndex(index, &id), AAX_SUCCESS);
        EXPECT_EQ(id.StdString(), row.id);
        // Looks the index up again by identifier, so both directions of the lookup have to agree.
        int32_t foundIndex = -1;
        EXPECT_EQ(model->GetParameterIndex(row.id.c_str(), &foundIndex), AAX_SUCCESS);
        EXPECT_EQ(foundIndex, index);
        EXPECT_EQ(model->GetParameterName(row.id.c_str(), &name), AAX_SUCCESS);
        EXPECT_EQ(name.StdString(), row.name);

        double defaultValue = -1.0;
        int32_t steps = 0;
        // Starting values differ from most expected answers, so that a call which wrote nothing
        // would show up in the loop.
        AAX_EParameterType type = AAX_eParameterType_Continuous;
        bool automatable = false;
        EXPECT_EQ(model->GetParameterDefaultNormalizedValue(row.id.c_str(), &defaultValue), 0);
        EXPECT_EQ(model->GetParameterNumberOfSteps(row.id.c_str(), &steps), 0);
        EXPECT_EQ(model->GetParameterType(row.id.c_str(), &type), 0);
        EXPECT_EQ(model->GetParameterIsAutomatable(row.id.c_str(), &automatable), 0);
        EXPECT_EQ(defaultValue, row.defaultValue);
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(type, row.type);
        EXPECT_TRUE(automatable);
    }

    AAX_CString beyond;
    // Valid indices are 0 to 45, so the count itself is already out of range.
    EXPECT_EQ(model->GetParameterIDFromIndex(46, &beyond), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(model->GetParameterIDFromIndex(-1, &beyond), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(ParametersTest, NewInstanceStartsAtDefaultsExceptParOneWhoseDefaultIsOne)
{
    for (const Row& row : ExpectedTable())
    {
        // Par1 starts at 0.0 although its reported default is 1.0; the other parameters start at
        // their defaults.
        const double expected = row.id == "Par1" ? 0.0 : row.defaultValue;
        EXPECT_EQ(Value(row.id.c_str()), expected) << row.id;
    }
    // Zero reads as "bypass" and one as "on", so the text shown at start is not a word for off.
    EXPECT_EQ(Text("MasterBypassID"), "bypass");

    AAX_CString bypass;
    ASSERT_EQ(model->GetMasterBypassParameter(&bypass), AAX_SUCCESS);
    EXPECT_EQ(bypass.StdString(), "MasterBypassID");
}

TEST_F(ParametersTest, SharedIdentifierTableMatchesTheList)
{
    for (int tool = 1; tool <= calvento::kToolCount; ++tool)
    {
        EXPECT_STREQ(calvento::ToolSwitchId(tool), ("Par" + std::to_string(tool)).c_str());
        EXPECT_STREQ(calvento::ToolPresetId(tool), ("Men" + std::to_string(tool)).c_str());
        // The longest identifiers, such as Men20, take 5 characters and a NUL, so 6 bytes must be
        // enough for every tool.
        EXPECT_LE(std::strlen(calvento::ToolPresetId(tool)) + 1, 6u);
    }
    // Tools are numbered from 1, so 0 and 21 lie just outside and are answered with null.
    EXPECT_EQ(calvento::ToolSwitchId(0), nullptr);
    EXPECT_EQ(calvento::ToolPresetId(21), nullptr);
    for (int tag = 1; tag <= calvento::kToolParameterCount; ++tag)
    {
        int32_t index = -1;
        // The table counts from 0 but leaves out the bypass, so entry tag - 1 sits at list index
        // `tag`. Inserting a parameter before the tools would break this.
        ASSERT_EQ(model->GetParameterIndex(calvento::kToolParameterIds[tag - 1], &index), 0);
        EXPECT_EQ(index, tag);
    }
}

TEST_F(ParametersTest, FieldIndicesEqualParameterIndicesAndBypassIsNotRegistered)
{
    const auto& registrations =
        static_cast<const AAX_CEffectParameters&>(*model).PacketDispatcher().Registrations();
    ASSERT_EQ(registrations.size(), 45u);
    for (size_t i = 0; i < registrations.size(); ++i)
    {
        AAX_CString id;
        // The bypass at index 0 is not registered, so registration i belongs to list index i + 1,
        // and that number is also its field index. With i = 0 this is Par1 and field 1.
        ASSERT_EQ(model->GetParameterIDFromIndex(static_cast<int32_t>(i + 1), &id), 0);
        EXPECT_EQ(registrations[i].first, id.StdString());
        EXPECT_EQ(registrations[i].second, static_cast<AAX_CFieldIndex>(i + 1));
    }
}

TEST_F(ParametersTest, DisplayTextsAndTextsBackToValues)
{
    Set("Par5", 0.24);
    EXPECT_EQ(Text("Par5"), "0.24");
    Set("Par5", 1.0);
    EXPECT_EQ(Text("Par5"), "1.00");
    EXPECT_EQ(Text("maxfr"), "0.50");

    AAX_CString text;
    // Converts a given value without setting it; a last argument of 0 leaves the text at full
    // length.
    EXPECT_EQ(model->GetParameterStringFromValue("MasterBypassID", 1.0, &text, 0), 0);
    EXPECT_EQ(text.StdString(), "on");
    EXPECT_EQ(model->GetParameterStringFromValue("Men7", 0.5, &text, 0), 0);
    EXPECT_EQ(text.StdString(), "0.50");
    // The last argument limits the length: the two-decimal text is cut after 3 characters, leaving
    // "0.1".
    EXPECT_EQ(model->GetParameterStringFromValue("Men7", 0.125, &text, 3), 0);
    EXPECT_EQ(text.StdString(), "0.1");

    double value = -1.0;
    EXPECT_EQ(model->GetParameterValueFromString("MasterBypassID", &value, "on"), 0);
    EXPECT_EQ(value, 1.0);
    Set("MasterBypassID", value);
    EXPECT_EQ(Text("MasterBypassID"), "on");
    EXPECT_EQ(model->GetParameterValueFromString("MasterBypassID", &value, "bypass"), 0);
    EXPECT_EQ(value, 0.0);
    Set("MasterBypassID", value);
    EXPECT_EQ(Text("MasterBypassID"), "bypass");

    // Spaces around the number are ignored, and the result goes through single precision like a
    // stored value.
    EXPECT_EQ(model->GetParameterValueFromString("Par3", &value, " 0.37 "), 0);
    EXPECT_DOUBLE_EQ(value, static_cast<double>(0.37f));
    EXPECT_EQ(model->GetParameterValueFromString("Par3", &value, "7"), 0);
    EXPECT_EQ(value, 1.0); // clamped to the range

    struct BadText
    {
        const char* id;
        const char* text;
    };
    // Empty text, trailing characters, NaN and overflow are refused for numbers, while a plain 7
    // is clamped. The bypass accepts only its own two words, in exact case.
    const BadText badTexts[] = {
        {"Par3", ""},          {"Par3", "0.3x"},          {"Par3", "nan"},
        {"Par3", "1e999"},     {"MasterBypassID", "off"}, {"MasterBypassID", "On"},
        {"MasterBypassID", ""}};
    for (const BadText& bad : badTexts)
    {
        // Set anew for each text, so that a failed conversion is seen to leave the output
        // untouched.
        value = 0.25;
        EXPECT_EQ(model->GetParameterValueFromString(bad.id, &value, bad.text),
                  AAX_ERROR_INVALID_STRING_CONVERSION)
            << bad.id << " " << bad.text;
        EXPECT_EQ(value, 0.25);
    }
}

TEST_F(ParametersTest, WholeNumbersAreReadToTheNearestInteger)
{
    // 3 is carried as 0.03, which in single precision is about 0.0299999993. Times 100 that lies
    // just under 3, so the decoder has to round.
    Set("NTools", calvento::EncodeWholeNumber(3));
    const double tools = Value("NTools");
    EXPECT_LT(tools * 100.0, 3.0); // single precision: truncating would read 2
    EXPECT_EQ(calvento::DecodeWholeNumber(tools), 3);

    Set("Men4", calvento::EncodeWholeNumber(53));
    EXPECT_EQ(calvento::DecodeWholeNumber(Value("Men4")), 53);

    // Every two-digit number has to survive the trip through single precision, not just the
    // examples above.
    for (int n = 0; n <= 99; ++n)
    {
        Set("Men20", calvento::EncodeWholeNumber(n));
        EXPECT_EQ(calvento::DecodeWholeNumber(Value("Men20")), n);
    }

    // maxfr still has its default of 0.5 here, which stands for 96000, and minfr is at 0.0.
    EXPECT_EQ(calvento::DecodeFrequency(Value("maxfr")), 96000.0);
    EXPECT_EQ(calvento::DecodeFrequency(Value("minfr")), 0.0);
    EXPECT_EQ(calvento::EncodeFrequency(96000.0), 0.5);
    // Converting NaN or 1e300 to int directly is undefined in C++, so the decoder has to answer
    // NaN with 0 and limit large values to the int range.
    EXPECT_EQ(calvento::DecodeWholeNumber(std::nan("")), 0);
    EXPECT_EQ(calvento::DecodeWholeNumber(1e300), std::numeric_limits<int>::max());
}

TEST_F(ParametersTest, MessageBlockCopiesTheWholeTextOrNothing)
{
    char block[1000];
    // A known fill shows which bytes the call wrote.
    std::memset(block, 0x55, sizeof block);
    uint32_t written = 77;
    ASSERT_EQ(model->GetCustomData(AAX_FourCC("hmsg"), sizeof block, block, &written), 0);
    EXPECT_STREQ(block, "Par Init");
    // Eight characters and the terminating NUL.
    EXPECT_EQ(written, 9u);
    EXPECT_EQ(static_cast<unsigned char>(block[9]), 0x55); // nothing beyond the text

    // Exactly 9 bytes is the smallest block that works; the written count may be null.
    char exact[9];
    EXPECT_EQ(model->GetCustomData(AAX_FourCC("hmsg"), sizeof exact, exact, nullptr), 0);
    EXPECT_STREQ(exact, "Par Init");

    // One byte short: the text would fit but its NUL would not. The call has to refuse as a whole
    // and change neither the block nor the count.
    char small[8];
    std::memset(small, 0x55, sizeof small);
    written = 77;
    EXPECT_EQ(model->GetCustomData(AAX_FourCC("hmsg"), sizeof small, small, &written),
              AAX_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(written, 77u);
    for (char c : small)
        EXPECT_EQ(static_cast<unsigned char>(c), 0x55);
    EXPECT_EQ(model->GetCustomData(AAX_FourCC("hmsg"), 100, nullptr, &written),
              AAX_ERROR_NULL_OBJECT);

    std::memset(block, 0x55, sizeof block);
    // An identifier that differs in one letter is another block, so nothing is written.
    EXPECT_EQ(model->GetCustomData(AAX_FourCC("hmsh"), sizeof block, block, &written),
              AAX_ERROR_UNKNOWN_DATA_BLOCK);
    EXPECT_EQ(written, 77u);
    EXPECT_EQ(static_cast<unsigned char>(block[0]), 0x55);

    // The host's custom data is accepted and changes nothing.
    EXPECT_EQ(model->SetCustomData(AAX_FourCC("hmsg"), 4, "abc"), 0);
    ASSERT_EQ(model->GetCustomData(AAX_FourCC("hmsg"), sizeof block, block, &written), 0);
    EXPECT_STREQ(block, "Par Init");
}

TEST_F(ParametersTest, UnknownIdentifiersFailWithoutTouchingAnything)
{
    double value = 0.75;
    // Identifiers have to match exactly: wrong case, a number past the end, a mere prefix and an
    // empty string all fail.
    for (const char* id : {"par1", "Par21", "Par", "", "MasterBypass"})
    {
        EXPECT_EQ(model->GetParameterNormalizedValue(id, &value), AAX_ERROR_INVALID_PARAMETER_ID);
        EXPECT_EQ(model->SetParameterNormalizedValue(id, 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
        EXPECT_EQ(model->UpdateParameterNormalizedValue(id, 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
        EXPECT_EQ(model->TouchParameter(id), AAX_ERROR_INVALID_PARAMETER_ID);
        EXPECT_EQ(model->ReleaseParameter(id), AAX_ERROR_INVALID_PARAMETER_ID);
    }
    EXPECT_EQ(model->GetParameterNormalizedValue(nullptr, &value), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(value, 0.75);
    // The identifier is checked before anything is posted, so the host never hears of the refused
    // changes.
    EXPECT_TRUE(host.postedValues().empty());
}

TEST_F(ParametersTest, DefaultCanBeChangedAndReturnedTo)
{
    EXPECT_EQ(model->SetParameterDefaultNormalizedValue("Men2", 0.3), 0);
    double defaultValue = 0.0;
    EXPECT_EQ(model->GetParameterDefaultNormalizedValue("Men2", &defaultValue), 0);
    EXPECT_DOUBLE_EQ(defaultValue, static_cast<double>(0.3f));
    // Changing the default does not move the current value.
    EXPECT_EQ(Value("Men2"), 0.0);
    // Defaults are clamped to the range like values, so 4.0 is kept as 1.0.
    EXPECT_EQ(model->SetParameterDefaultNormalizedValue("Men2", 4.0), 0);
    EXPECT_EQ(model->GetParameterDefaultNormalizedValue("Men2", &defaultValue), 0);
    EXPECT_EQ(defaultValue, 1.0);
}

} // namespace
