#pragma once

// What other renders have left in the user's profile folder that changes how the plug-in
// behaves there: exchange-file indices marked in flight ("Calvento_interface_<n>.pending"),
// which the plug-in passes over until their jobs are settled or an hour old. The checks name
// these as the profile's state, not as the plug-in's fault. [host UI thread]

#include <string>

namespace calvento::host::validate
{

struct InFlightMarks
{
    int count = 0;
    double oldestMinutes = 0.0; // age of the oldest mark
    std::string folder;         // the exchange files' folder
};

InFlightMarks FindInFlightMarks(const std::string& profileFolder);

// "profile state: 3 exchange-file indices of <folder> are marked in flight by other renders
// (the oldest 12 minutes ago); the plug-in passes over them"; empty when there are none.
std::string DescribeInFlightMarks(const InFlightMarks& marks);

// The profile's state when it explains a render's "Comm" status `code`: with every index
// passed over, the render has no exchange file to create (status 24). Empty when the code is
// another one or no mark is there.
std::string ProfileStateBehind(int code, const std::string& profileFolder);

} // namespace calvento::host::validate
