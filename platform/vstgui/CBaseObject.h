#pragma once

// Reference counting of the toolkit's objects. A new object holds one reference, owned by its
// creator; remember() adds one, forget() drops one and destroys the object with the last.
// [host UI thread] The count is not atomic: objects live on the user-interface thread.

#include "platform/vstgui/GuiTypes.h"

namespace VSTGUI
{

class CBaseObject
{
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;

    void remember() { ++mReferences; }
    void forget()
    {
        if (--mReferences == 0)
        {
            delete this;
        }
    }
    int32 getNbReference() const { return mReferences; }

private:
    int32 mReferences = 1;
};

} // namespace VSTGUI
