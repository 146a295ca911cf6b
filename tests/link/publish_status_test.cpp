#include "plugin/link/PublishStatus.h"
#include "plugin/protocol/StatusCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace calvento
{
namespace
{

// Records what reaches the parameter interface.
class RecordingParameters : public AAX_IEffectParameters
{
public:
    std::vector<std::pair<std::string, double>> writes;
    AAX_Result answer = AAX_SUCCESS;

    AAX_Result GetParameterNormalizedValue(AAX_CParamID, double*) const override
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override
    {
        // The write is recorded before the answer is returned, so a refused write shows up here as
        // well.
        writes.emplace_back(id, value);
        return answer;
    }
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID, double) override
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    AAX_Result TouchParameter(AAX_CParamID) override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result ReleaseParameter(AAX_CParamID) override { return AAX_ERROR_UNIMPLEMENTED; }
};

// A status code travels as hundredths, so code 5 would be written as 0.05. Exactly one write is
// expected for each code.
TEST(PublishStatus, WritesCodeHundredthsToCommAndFailsTheRun)
{
    for (const int code :
         {kStatusReadSamples, kStatusProcessConnect, kStatusCreateFile, kStatusReadDataSize})
    {
        RecordingParameters parameters;
        bool renderOk = true;
        EXPECT_EQ(PublishStatus(&parameters, code, renderOk), AAX_SUCCESS);
        EXPECT_FALSE(renderOk);
        ASSERT_EQ(parameters.writes.size(), 1u);
        EXPECT_EQ(parameters.writes[0].first, "Comm");
        EXPECT_DOUBLE_EQ(parameters.writes[0].second, code / 100.0);
    }
}

// The run must fail even if the host never learns why: renderOk is cleared with a null interface
// and with a refused write, and the error is handed back to the caller.
TEST(PublishStatus, FailsTheRunEvenWhenNothingCanBePublished)
{
    bool renderOk = true;
    EXPECT_EQ(PublishStatus(nullptr, kStatusProcessConnect, renderOk), AAX_ERROR_NULL_OBJECT);
    EXPECT_FALSE(renderOk);

    RecordingParameters refusing;
    refusing.answer = AAX_ERROR_INVALID_PARAMETER_ID;
    renderOk = true;
    EXPECT_EQ(PublishStatus(&refusing, kStatusProcessSend, renderOk),
              AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_FALSE(renderOk);
}

TEST(PublishStatus, RunStartIsPublishedWithoutFailingTheRun)
{
    RecordingParameters parameters;
    EXPECT_EQ(PublishRunStarted(&parameters), AAX_SUCCESS);
    ASSERT_EQ(parameters.writes.size(), 1u);
    EXPECT_EQ(parameters.writes[0].first, "Comm");
    EXPECT_DOUBLE_EQ(parameters.writes[0].second, 0.05);
    EXPECT_EQ(PublishRunStarted(nullptr), AAX_ERROR_NULL_OBJECT);
}

} // namespace
} // namespace calvento
