/*
 * Shared fixture for parameter tests: SetUp creates, attaches and initializes a model, and the
 * helpers read and write it by parameter id, adding the id to any failure.
 */
#pragma once

#include "host/driver/HostController.h"
#include "plugin/parameters/DemoDelay_Parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A model made through the host's factory and initialized by a simple host, as a host does it.
struct ReleaseModel
{
    void operator()(AAX_CEffectParameters* model) const { model->Release(); }
};
using ModelPtr = std::unique_ptr<AAX_CEffectParameters, ReleaseModel>;

class ParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.reset(DemoDelay_Parameters::Create());
        ASSERT_NE(model, nullptr);
        host.attach(model.get());
        ASSERT_EQ(model->Initialize(&host, &host), AAX_SUCCESS);
    }

    double Value(const char* id) const
    {
        // Outside the normalized range of 0 to 1, so a read that fails cannot pass for a real
        // value.
        double value = -1.0;
        EXPECT_EQ(model->GetParameterNormalizedValue(id, &value), AAX_SUCCESS) << id;
        return value;
    }

    void Set(const char* id, double value)
    {
        EXPECT_EQ(model->SetParameterNormalizedValue(id, value), AAX_SUCCESS) << id;
    }

    std::string Text(const char* id) const
    {
        AAX_CString text;
        EXPECT_EQ(model->GetParameterValueString(id, &text, 0), AAX_SUCCESS) << id;
        return text.StdString();
    }

    // Declared before the model, so it is destroyed after the model is released.
    calvento::host::HostController host;
    ModelPtr model;
};
