// The parameters check: for every parameter its default, every step set through the host and
// read back as value and as text, text -> value -> text, values out of range, and exactly one
// host notification per change.

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/validate/Check.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace calvento::host::validate
{
namespace
{

// Values are held in single precision.
constexpr double kValueTolerance = 1e-6;

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Borrows the instance, its parameter model and the result by reference, so the probe must go
// before the instance does. Failures collect in the result without stopping the run over the other
// parameters.
class ParameterProbe
{
public:
    ParameterProbe(PluginInstance& instance, CheckResult& result)
        : mInstance(instance), mModel(instance.parameters()), mResult(result)
    {
        // The notification's argument is ignored, so a change that also moves another parameter
        // counts as two. The listener captures this object and must be taken off before it dies.
        mInstance.host().setUpdateListener([this](const char*) { ++mNotifications; });
    }
    ~ParameterProbe() { mInstance.host().setUpdateListener(nullptr); }

    void check(const ParameterInfo& info);
    size_t stepsChecked() const { return mSteps; }

private:
    // Sets `value` through the host; false (with a failure) unless exactly one notification
    // came back.
    bool set(const std::string& id, double value, const std::string& where);
    void checkStep(const ParameterInfo& info, int step);
    void checkOutOfRange(const ParameterInfo& info);
    std::string text(const std::string& id, double value);

    PluginInstance& mInstance;
    AAX_IEffectParameters& mModel;
    CheckResult& mResult;
    size_t mNotifications = 0;
    size_t mSteps = 0;
};

// Counts on notifications arriving before setParameter returns, since the total is read right
// after it. One is also demanded when the value equals the one already held. A refused set is
// reported as such, without judging the count.
bool ParameterProbe::set(const std::string& id, double value, const std::string& where)
{
    const size_t before = mNotifications;
    const AAX_Result result = mInstance.setParameter(id, value);
    const size_t heard = mNotifications - before;
    if (result != AAX_SUCCESS)
    {
        mResult.fail(Quoted(id) + " " + where + ": the host could not set it (" +
                     std::to_string(result) + ")");
        return false;
    }
    if (heard != 1)
    {
        mResult.fail(Quoted(id) + " " + where + ": one change gave " + std::to_string(heard) +
                     " host notifications, not one");
        return false;
    }
    return true;
}

std::string ParameterProbe::text(const std::string& id, double value)
{
    AAX_CString shown;
    if (mModel.GetParameterStringFromValue(id.c_str(), value, &shown, 0) != AAX_SUCCESS)
        return "<none>";
    return shown.StdString();
}

// Each stage works on what the one before it produced: set, read back, shown text, text to value,
// text again. A set, read or parse that fails ends the step, so one fault does not set off a chain
// of messages.
void ParameterProbe::checkStep(const ParameterInfo& info, int step)
{
    const char* id = info.id.c_str();
    // Steps spread evenly from 0 to 1: with 5 steps, step 2 is 2 / 4 = 0.5 and step 4 is 1. A
    // single step is 0, which also avoids dividing by zero.
    const double value = info.steps > 1 ? static_cast<double>(step) / (info.steps - 1) : 0.0;
    const std::string where = "step " + std::to_string(step) + " of " + std::to_string(info.steps) +
                              " (" + Number(value) + ")";
    ++mSteps;
    if (!set(info.id, value, where))
        return;
    double read = -1.0;
    if (mModel.GetParameterNormalizedValue(id, &read) != AAX_SUCCESS ||
        std::fabs(read - value) > kValueTolerance)
    {
        mResult.fail(Quoted(info.id) + " " + where + ": reads back as " + Number(read));
        return;
    }
    AAX_CString current;
    if (mModel.GetParameterValueString(id, &current, 0) != AAX_SUCCESS)
    {
        mResult.fail(Quoted(info.id) + " " + where + ": shows no text");
        return;
    }
    const std::string shown = current.StdString();
    // The text is asked for the value read back, not the value set, so that rounding to single
    // precision is not taken for a wrong text.
    const std::string expected = text(info.id, read);
    if (shown != expected)
        mResult.fail(Quoted(info.id) + " " + where + ": shows " + Quoted(shown) +
                     " but its value's text is " + Quoted(expected));
    double parsed = -1.0;
    if (mModel.GetParameterValueFromString(id, &parsed, current) != AAX_SUCCESS)
    {
        mResult.fail(Quoted(info.id) + " " + where + ": its own text " + Quoted(shown) +
                     " is refused as a value");
        return;
    }
    // Texts are compared rather than values, since a text may be rounded: if 0.3333 shows "33" and
    // that parses to 0.33, the step passes as long as 0.33 shows "33" too.
    const std::string again = text(info.id, parsed);
    if (again != shown)
        mResult.fail(Quoted(info.id) + " " + where + ": the text " + Quoted(shown) +
                     " reads back as " + Number(parsed) + ", which shows " + Quoted(again));
}

// Sets values directly rather than through set(), so neither the return code nor the number of
// notifications counts here, only what the parameter reads afterwards.
void ParameterProbe::checkOutOfRange(const ParameterInfo& info)
{
    const char* id = info.id.c_str();
    const double outside[] = {-0.5, 1.5, -1e9, 1e9};
    for (const double value : outside)
    {
        mInstance.setParameter(info.id, value);
        double read = -1.0;
        mModel.GetParameterNormalizedValue(id, &read);
        const double nearest = value < 0.0 ? 0.0 : 1.0;
        // The negated range test also catches NaN, which the distance test alone would let through
        // because comparisons with NaN are false.
        if (!(read >= 0.0 && read <= 1.0) || std::fabs(read - nearest) > kValueTolerance)
            mResult.fail(Quoted(info.id) + " set to " + Number(value) + " reads " + Number(read) +
                         ", not " + Number(nearest) + " (the nearest end)");
    }
    double before = -1.0;
    mModel.GetParameterNormalizedValue(id, &before);
    // The loop above ended with 1e9, so the value held here should be 1. NaN must leave it as it
    // was; if NaN were stored, after == before would be false and fail the check.
    mInstance.setParameter(info.id, std::numeric_limits<double>::quiet_NaN());
    double after = -1.0;
    mModel.GetParameterNormalizedValue(id, &after);
    if (!(after == before))
        mResult.fail(Quoted(info.id) + " set to NaN changed from " + Number(before) + " to " +
                     Number(after));
    double parsed = 0.0;
    // The cases are no text, words, a number with trailing characters, and "nan", which C number
    // parsers such as strtod accept as a value.
    for (const char* garbage : {"", "not a number", "1.0.0", "nan"})
    {
        if (mModel.GetParameterValueFromString(id, &parsed, AAX_CString(garbage)) == AAX_SUCCESS)
            mResult.fail(Quoted(info.id) + " takes the text " + Quoted(garbage) + " as " +
                         Number(parsed));
    }
}

void ParameterProbe::check(const ParameterInfo& info)
{
    const double initial = info.value;
    if (!(info.defaultValue >= 0.0 && info.defaultValue <= 1.0))
        mResult.fail(Quoted(info.id) + " has the default " + Number(info.defaultValue) +
                     ", outside 0 to 1");
    else if (set(info.id, info.defaultValue, "at its default"))
    {
        double read = -1.0;
        mModel.GetParameterNormalizedValue(info.id.c_str(), &read);
        if (std::fabs(read - info.defaultValue) > kValueTolerance)
            mResult.fail(Quoted(info.id) + " set to its default " + Number(info.defaultValue) +
                         " reads " + Number(read));
    }
    for (int step = 0; step < info.steps; ++step)
        checkStep(info, step);
    checkOutOfRange(info);
    // Puts back the value the list was read with, so the parameters checked next see this one as
    // it was.
    mInstance.setParameter(info.id, initial);
}

} // namespace

void RunParametersCheck(CheckContext& context, CheckResult& result)
{
    std::string error;
    std::unique_ptr<PluginSession> session = PluginSession::open(context.pluginPath, error);
    if (session == nullptr)
    {
        result.fail("the bundle does not load: " + error);
        return;
    }
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(*session, 48000.0f, true, error);
    std::vector<ParameterInfo> list;
    if (instance == nullptr || !instance->listParameters(list, error))
    {
        result.fail("an instance or its parameter list cannot be made: " + error);
        return;
    }
    {
        // The probe's destructor calls the instance's host, so this scope has to end before the
        // instance is released.
        ParameterProbe probe(*instance, result);
        for (const ParameterInfo& info : list)
            probe.check(info);
        result.figure("parameters", static_cast<double>(list.size()));
        result.figure("steps", static_cast<double>(probe.stepsChecked()));
    }
    instance.reset();
    if (!session->close(error))
        result.fail(error);
}

} // namespace calvento::host::validate
