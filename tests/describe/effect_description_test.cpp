/*
 * Checks what a host learns when it registers the plug-in, and what the exported entry points
 * answer. The description tests pass a HostCollection to ACFRegisterPlugin and then read the
 * package, effect, property and procedure data the call left in it. The entry point tests cover
 * fixed answers, the number of live objects behind ACFCanUnloadNow, a thrown exception turned into
 * a result code, and the host reference held between ACFStartup and ACFShutdown. That number and
 * that reference outlive a single call, so a test that left either behind would disturb later ones
 * in the same process.
 */
#include "host/driver/HostCollection.h"
#include "plugin/describe/EffectDescription.h"
#include "plugin/describe/EntryPoints.h"

#include "plugin/editor/DemoGain_GUI.h"
#include "plugin/parameters/DemoDelay_Parameters.h"
#include "plugin/render/DemoDelay_HostProcessor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using calvento::host::HostCollection;

namespace
{

// Owns the one reference that make() hands out and gives it back at the end of the scope, also
// when a failed ASSERT returns early from the test.
struct CollectionRef
{
    explicit CollectionRef(bool giveDescriptors = true)
        : collection(HostCollection::make(giveDescriptors))
    {
    }
    ~CollectionRef() { collection->Release(); }
    HostCollection* collection;
};

TEST(EffectDescription, RegistersOneAudioSuiteEffectExactly)
{
    CollectionRef ref;
    IACFPluginDefinition* definition = nullptr;
    ASSERT_EQ(ACFRegisterPlugin(ref.collection->unknown(), &definition), 0);
    ASSERT_NE(definition, nullptr);
    // Both sides are compared through the same base, because pointers to different bases of one
    // object may hold different addresses.
    EXPECT_EQ(static_cast<IACFUnknown*>(definition),
              static_cast<IACFPluginDefinition*>(ref.collection));
    // Gives back the caller's reference to the definition; ref still keeps the collection alive
    // for the reads below.
    definition->Release();

    const auto& package = ref.collection->description();
    EXPECT_EQ(package.manufacturer, "Morvane");
    EXPECT_EQ(package.packageNames, std::vector<std::string>{"Calvento"});
    EXPECT_EQ(package.packageVersion, 1u);
    // Fatal on a mismatch, because effects[0] is read next.
    ASSERT_EQ(package.effects.size(), 1u);

    const auto& effect = package.effects[0];
    EXPECT_EQ(effect.effectID, "com.Morvane.aax.calvento");
    EXPECT_EQ(effect.names,
              (std::vector<std::string>{"Calvento", "Calvento", "Calvento", "Clvto", "Clv"}));
    EXPECT_EQ(effect.categories, std::vector<uint32_t>{128});
    // The vectors compare pair by pair, so the order of the properties counts as well as their
    // values. The four-character codes carry their first character in the highest byte: 0x4D is M,
    // 0x6F is o.
    const std::vector<std::pair<int32_t, int32_t>> properties = {{11, 0x4D6F5276 /* MoRv */},
                                                                 {12, 0x43616C76 /* Calv */},
                                                                 {14, 0x43566173 /* CVas */},
                                                                 {113, 1},
                                                                 {114, 1},
                                                                 {151, 0},
                                                                 {110, 1},
                                                                 {111, 1},
                                                                 {102, 1}};
    EXPECT_EQ(effect.properties, properties);

    // The procedures are expected in the order 0, 3, 1, not sorted by number, and are identified
    // by the address of their Create function.
    ASSERT_EQ(effect.procedures.size(), 3u);
    EXPECT_EQ(effect.procedures[0].first, 0u);
    EXPECT_EQ(effect.procedures[0].second, reinterpret_cast<void*>(&DemoDelay_Parameters::Create));
    EXPECT_EQ(effect.procedures[1].first, 3u);
    EXPECT_EQ(effect.procedures[1].second,
              reinterpret_cast<void*>(&DemoDelay_HostProcessor::Create));
    EXPECT_EQ(effect.procedures[2].first, 1u);
    EXPECT_EQ(effect.procedures[2].second, reinterpret_cast<void*>(&DemoGain_GUI::Create));
}

TEST(EffectDescription, CollectionWithoutDescriptorGivesNullObjectButPackageData)
{
    CollectionRef ref(false);
    IACFPluginDefinition* definition = nullptr;
    // A refused descriptor makes the registration fail without a definition to release, yet the
    // package data stays in the collection.
    EXPECT_EQ(ACFRegisterPlugin(ref.collection->unknown(), &definition), -20004);
    EXPECT_EQ(definition, nullptr);
    const auto& package = ref.collection->description();
    EXPECT_TRUE(package.effects.empty());
    EXPECT_EQ(package.manufacturer, "Morvane");
    EXPECT_EQ(package.packageNames, std::vector<std::string>{"Calvento"});
    EXPECT_EQ(package.packageVersion, 1u);
}

TEST(EntryPoints, FixedAnswers)
{
    // The out pointers start at a non-null dummy that is never dereferenced, so the null checks
    // prove that the calls wrote to them.
    void* factory = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(ACFGetClassFactory(nullptr, IID_IACFUnknown, IID_IACFUnknown, &factory), -20009);
    EXPECT_EQ(factory, nullptr);

    IACFUnknown* component = reinterpret_cast<IACFUnknown*>(0x1);
    EXPECT_EQ(ACFRegisterComponent(nullptr, IID_IACFUnknown, &component), 0);
    EXPECT_EQ(component, nullptr);

    uint64_t version = 0;
    EXPECT_EQ(ACFGetSDKVersion(&version), 0);
    EXPECT_EQ(version, 0x0000020200A32D42ull);
}

TEST(EntryPoints, CanUnloadOnlyWhenEveryObjectIsReleased)
{
    // Starting from 0 shows that no earlier test left an object alive; the 3 and the 1 below count
    // on that.
    EXPECT_EQ(ACFCanUnloadNow(nullptr), 0);

    AAX_IEffectParameters* parameters = DemoDelay_Parameters::Create();
    auto* processor = DemoDelay_HostProcessor::Create();
    AAX_IEffectGUI* gui = DemoGain_GUI::Create();
    ASSERT_NE(parameters, nullptr);
    ASSERT_NE(processor, nullptr);
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(ACFCanUnloadNow(nullptr), 3);

    gui->Release();
    processor->Release();
    EXPECT_EQ(ACFCanUnloadNow(nullptr), 1);
    static_cast<AAX_CEffectParameters*>(parameters)->Release();
    EXPECT_EQ(ACFCanUnloadNow(nullptr), 0);
}

// A host collection whose calls throw, as a broken host or an allocation failure would.
class ThrowingHost : public IACFUnknown
{
public:
    ACFRESULT QueryInterface(const acfIID&, void**) override
    {
        throw std::runtime_error("host failure");
    }
    // Fixed counts, because the object lives on the test's stack and must not delete itself on
    // Release.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
};

TEST(EntryPoints, ExceptionsBecomeUnexpected)
{
    ThrowingHost host;
    IACFPluginDefinition* definition = nullptr;
    // The code has its top bit set, so the result is cast to unsigned to match the literal.
    EXPECT_EQ(static_cast<uint32_t>(ACFRegisterPlugin(&host, &definition)), 0x8000FFFFu);
}

TEST(EntryPoints, StartupKeepsOneHostWrapperUntilShutdown)
{
    CollectionRef ref;
    EXPECT_EQ(ACFStartup(ref.collection->unknown()), 0);
    // A second start succeeds without taking another reference; if it took one, the AddRef below
    // would return 4 instead of 3.
    EXPECT_EQ(ACFStartup(ref.collection->unknown()), 0);
    // One reference held by the wrapper besides ours.
    EXPECT_EQ(ref.collection->AddRef(), 3u);
    // Drops the reference that the check itself took, which leaves ours and the wrapper's.
    ref.collection->Release();
    EXPECT_EQ(ACFShutdown(nullptr), 0);
    // The wrapper's reference is gone: ours and the one just taken make 2.
    EXPECT_EQ(ref.collection->AddRef(), 2u);
    ref.collection->Release();
}

} // namespace
