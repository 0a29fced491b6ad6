/*
 * Exercises two scope types of the platform layer: ComPtr on stack objects whose reference count
 * the test can read, and ComInit on threads whose COM apartment is prepared beforehand. The
 * apartment cases each run on a new thread, which records the state inside the scope and after it;
 * the comparison waits until that thread has been joined.
 */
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
    // Stands for the reference handed over through put_void(), so one release gives 0. A second
    // one would wrap round to a huge number and fail the same check.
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
    // S_OK means this call itself set the apartment up, so there was none; S_FALSE means the
    // thread was multithreaded already.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE) return Apartment::Single;
    // Both successes add to the thread's count and need this; the refusal above added nothing.
    CoUninitialize();
    return hr == S_FALSE ? Apartment::Multi : Apartment::None;
}

TEST(ComInit, LeavesTheThreadInTheApartmentItWasIn) {
    // Before, and what the scope sees: CoInitialize fails in another apartment and joins its own.
    const std::pair<Apartment, Apartment> cases[] = {{Apartment::None, Apartment::Single},
                                                     {Apartment::Single, Apartment::Single},
                                                     {Apartment::Multi, Apartment::Multi}};
    for (const auto& [before, expected] : cases) {
        SCOPED_TRACE(Name(before));
        Apartment inside = Apartment::None, after = Apartment::None;
        // A thread of its own, so that no earlier test's apartment is in the way.
        std::thread([&, before = before] {
            if (before != Apartment::None)
                CoInitializeEx(nullptr, before == Apartment::Multi ? COINIT_MULTITHREADED
                                                                    : COINIT_APARTMENTTHREADED);
            {
                ComInit com;
                inside = Current();
            }
            after = Current();
            if (before != Apartment::None) CoUninitialize();
        }).join();
        EXPECT_STREQ(Name(expected), Name(inside));
        EXPECT_STREQ(Name(before), Name(after));
    }
}
}  // namespace
