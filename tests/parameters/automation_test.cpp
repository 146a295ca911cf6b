/*
 * Checks how a parameter change travels from the model to the host and back, and what a model does
 * without a host. A set value is posted to the host, which applies it at once or, in deferred
 * mode, holds it until flush; only then does the value read back change. The fixture tests share
 * one model wired to a host, while the plain tests build their own model and pass null or skip
 * Initialize.
 */
#include "tests/parameters/ParametersFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

TEST_F(ParametersTest, HostAppliesAtOnceByDefault)
{
    std::vector<std::string> updated;
    host.setUpdateListener([&](const char* id) { updated.push_back(id); });
    Set("Par3", 1.0);
    EXPECT_EQ(Value("Par3"), 1.0);
    ASSERT_EQ(host.postedValues().size(), 1u);
    EXPECT_EQ(host.postedValues()[0].id, "Par3");
    EXPECT_EQ(updated, std::vector<std::string>{"Par3"});
}

TEST_F(ParametersTest, DeferringHostAppliesOnlyWhenItFlushes)
{
    std::vector<std::string> updated;
    host.setUpdateListener([&](const char* id) { updated.push_back(id); });
    host.setMode(calvento::host::HostController::Mode::Deferred);

    // Two changes to the same parameter are queued separately, not merged, hence three pending
    // entries and two updates for minfr.
    Set("minfr", 0.01);
    Set("minfr", 0.02);
    Set("Comm", 0.4);
    EXPECT_EQ(Value("minfr"), 0.0);
    EXPECT_EQ(Value("Comm"), 0.0);
    EXPECT_EQ(host.pendingCount(), 3u);
    EXPECT_TRUE(updated.empty());

    EXPECT_EQ(host.flush(), 3u);
    // Entries are applied in posting order, so the later 0.02 wins. The model keeps single
    // precision, so the expected value is the float widened to double.
    EXPECT_EQ(Value("minfr"), static_cast<double>(0.02f));
    EXPECT_EQ(Value("Comm"), static_cast<double>(0.4f));
    EXPECT_EQ(updated, (std::vector<std::string>{"minfr", "minfr", "Comm"}));
    EXPECT_EQ(host.flush(), 0u);
}

TEST_F(ParametersTest, TouchAndReleaseReachTheHost)
{
    EXPECT_EQ(model->TouchParameter("Men2"), 0);
    // The depth counts touches still open and falls back to 0 on release, while the count keeps
    // the total.
    EXPECT_EQ(host.touchDepth("Men2"), 1);
    EXPECT_EQ(model->ReleaseParameter("Men2"), 0);
    EXPECT_EQ(host.touchDepth("Men2"), 0);
    EXPECT_EQ(host.touchCount("Men2"), 1);
}

TEST_F(ParametersTest, ValuesAreClampedAndNaNIsRefused)
{
    Set("Par9", 1.5);
    EXPECT_EQ(Value("Par9"), 1.0);
    Set("Par9", -0.25);
    EXPECT_EQ(Value("Par9"), 0.0);
    Set("Par9", 0.5);
    // NaN has no place in the range to clamp to, so both entry points refuse it and the 0.5 set
    // before stays.
    EXPECT_EQ(model->SetParameterNormalizedValue("Par9", std::nan("")), AAX_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(model->UpdateParameterNormalizedValue("Par9", std::nan("")), AAX_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Value("Par9"), 0.5);

    // A two-step parameter snaps to an end of its range: 0.7 becomes 1.0 and 0.2 becomes 0.0.
    Set("MasterBypassID", 0.7);
    EXPECT_EQ(Value("MasterBypassID"), 1.0);
    Set("MasterBypassID", 0.2);
    EXPECT_EQ(Value("MasterBypassID"), 0.0);
}

TEST_F(ParametersTest, ControllerAnswersTheHostsSampleRate)
{
    host.setSampleRate(44100.0f);
    ASSERT_NE(model->Controller(), nullptr);
    float rate = 0.0f;
    EXPECT_EQ(model->Controller()->GetSampleRate(&rate), 0);
    EXPECT_EQ(rate, 44100.0f);
}

TEST_F(ParametersTest, SecondInitializeKeepsTheList)
{
    Set("Par4", 1.0);
    // Another Initialize must neither add the parameters twice nor reset their values, so Par4
    // keeps its 1.0.
    EXPECT_EQ(model->Initialize(&host, &host), 0);
    int32_t count = 0;
    EXPECT_EQ(model->GetNumberOfParameters(&count), 0);
    EXPECT_EQ(count, 46);
    EXPECT_EQ(Value("Par4"), 1.0);
}

TEST(EffectParameters, WithoutAutomationValuesApplyAtOnce)
{
    ModelPtr model(DemoDelay_Parameters::Create());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->Initialize(nullptr, nullptr), 0);
    EXPECT_EQ(model->Controller(), nullptr);
    // With no host to post to, the model applies the value itself, and touch and release still
    // succeed.
    EXPECT_EQ(model->SetParameterNormalizedValue("Par1", 1.0), 0);
    double value = 0.0;
    EXPECT_EQ(model->GetParameterNormalizedValue("Par1", &value), 0);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(model->TouchParameter("Par1"), 0);
    EXPECT_EQ(model->ReleaseParameter("Par1"), 0);
}

TEST(EffectParameters, BeforeInitializeTheListIsEmpty)
{
    ModelPtr model(DemoDelay_Parameters::Create());
    ASSERT_NE(model, nullptr);
    int32_t count = -1;
    EXPECT_EQ(model->GetNumberOfParameters(&count), 0);
    EXPECT_EQ(count, 0);
    double value = 0.0;
    EXPECT_EQ(model->GetParameterNormalizedValue("Par1", &value), AAX_ERROR_INVALID_PARAMETER_ID);
    char block[16];
    // The message text is available before Initialize, although the parameter list is still empty.
    // The null last argument means the caller does not want the length.
    EXPECT_EQ(model->GetCustomData(AAX_FourCC("hmsg"), sizeof block, block, nullptr), 0);
    EXPECT_STREQ(block, "Par Init");
}

} // namespace
