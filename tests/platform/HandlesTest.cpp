#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "platform/Handles.h"

namespace {
// An object that only counts its references.
class Counted : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(ComPtr, IsTrueExactlyWhileItHoldsAnObjectAndReleasesItOnce) {
    Counted a, b;
    ComPtr<IUnknown> p;
    EXPECT_FALSE(p);
    *p.put_void() = &a;
    EXPECT_TRUE(p);
    EXPECT_EQ(&a, p.get());

    *p.put_void() = &b;
    EXPECT_EQ(0u, a.refs) << "filling it again keeps the first object";
    ComPtr<IUnknown> moved(std::move(p));
    EXPECT_FALSE(p);
    EXPECT_TRUE(moved);
    EXPECT_EQ(1u, b.refs);
    moved.reset();
    EXPECT_FALSE(moved);
    EXPECT_EQ(0u, b.refs);
}

enum class Apartment { None, Single, Multi };
const char* Name(Apartment a) {
    return a == Apartment::None ? "none" : a == Apartment::Single ? "single-threaded" : "multithreaded";
}

// The calling thread's apartment, left as it was.
Apartment Current() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE) return Apartment::Single;
    CoUninitialize();
    return hr == S_FALSE ? Apartment::Multi : Apartment::None;
}

struct ApartmentCase {
    const char* name;
    Apartment before;
    Apartment inside;
};
class ComInitScope : public testing::TestWithParam<ApartmentCase> {};

TEST_P(ComInitScope, LeavesTheThreadInTheApartmentItWasIn) {
    const ApartmentCase& c = GetParam();
    Apartment inside = Apartment::None, after = Apartment::None;
    // A thread of its own, so that no earlier test's apartment is in the way.
    std::thread([&] {
        if (c.before != Apartment::None)
            CoInitializeEx(nullptr, c.before == Apartment::Multi ? COINIT_MULTITHREADED
                                                                  : COINIT_APARTMENTTHREADED);
        {
            ComInit com;
            inside = Current();
        }
        after = Current();
        if (c.before != Apartment::None) CoUninitialize();
    }).join();
    EXPECT_STREQ(Name(c.inside), Name(inside));
    EXPECT_STREQ(Name(c.before), Name(after));
}

INSTANTIATE_TEST_SUITE_P(
    Handles, ComInitScope,
    testing::Values(ApartmentCase{"NoneBefore", Apartment::None, Apartment::Single},
                    ApartmentCase{"SingleThreadedBefore", Apartment::Single, Apartment::Single},
                    ApartmentCase{"MultithreadedBefore", Apartment::Multi, Apartment::Multi}),
    [](const testing::TestParamInfo<ApartmentCase>& info) { return std::string(info.param.name); });
}  // namespace
