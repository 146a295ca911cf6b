#pragma once

// The component layer under the host SDK: COM-style interfaces identified by 128-bit
// identifiers, reference counting, and the count of live objects that tells the host
// whether the plug-in's library may be unloaded.

#include <atomic>
#include <cstdint>

typedef int32_t ACFRESULT;

constexpr ACFRESULT ACF_OK = 0;
constexpr ACFRESULT ACF_E_NOINTERFACE = static_cast<ACFRESULT>(0x80004002u);
constexpr ACFRESULT ACF_E_UNEXPECTED = static_cast<ACFRESULT>(0x8000FFFFu);

struct acfUID
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
typedef acfUID acfIID;
typedef acfUID acfCLSID;

bool operator==(const acfUID& a, const acfUID& b);
inline bool operator!=(const acfUID& a, const acfUID& b)
{
    return !(a == b);
}

// The base of every component interface. Objects are destroyed by their last Release.
class IACFUnknown
{
public:
    virtual ACFRESULT QueryInterface(const acfIID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IACFUnknown() = default;
};

// The interface a host receives for a registered plug-in: the collection it filled.
class IACFPluginDefinition : public IACFUnknown
{
protected:
    ~IACFPluginDefinition() = default;
};

extern const acfIID IID_IACFUnknown;
extern const acfIID IID_IACFPluginDefinition; // {00EEF015-7FD0-11D6-8485-00306542A024}

// Reference-counted base for the objects a module hands out. Every instance counts in the
// module's live-object count from construction to destruction; a new object starts with
// one reference, owned by whoever created it.
class CACFUnknown : public IACFUnknown
{
public:
    CACFUnknown();
    CACFUnknown(const CACFUnknown&) = delete;
    CACFUnknown& operator=(const CACFUnknown&) = delete;
    virtual ~CACFUnknown();

    ACFRESULT QueryInterface(const acfIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Live objects of this module (any thread).
    static int32_t LiveObjectCount();

protected:
    // Further interfaces of a derived class; the default knows none.
    virtual ACFRESULT InternalQueryInterface(const acfIID& iid, void** out);

private:
    std::atomic<uint32_t> mReferences{1};
};
