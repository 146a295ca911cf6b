/*
 * Answers each step's status by using its numeric value as an index into kLinkSteps.
 */
#include "plugin/link/LinkStep.h"

#include <cstddef>

namespace calvento
{

const LinkStepRow& LinkStepRowOf(LinkStep step)
{
    // The static_assert checks the number of rows, not their order, so reorder enum and table
    // together.
    return kLinkSteps[static_cast<std::size_t>(step)];
}

int ProcessStatusFor(LinkStep step)
{
    return LinkStepRowOf(step).processStatus;
}

int QueryStatusFor(LinkStep step)
{
    return LinkStepRowOf(step).queryStatus;
}

} // namespace calvento
