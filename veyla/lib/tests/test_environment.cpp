// Every test runs in the C locale, in Central European time (a POSIX TZ
// string, no tzdata needed), with no language override of the user's. Set
// here rather than by CTest, whose test discovery keeps only the first
// variable of a list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "veyla/lib/tests/test_events.h"

namespace {

class VeylaTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        setenv("TZ", veyla::testing::kCentralEurope, 1);
        tzset();
        for (const char* name : {"VEYLA_LANG", "LANGUAGE", "VEYLA_LOCALEDIR"}) unsetenv(name);
    }
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new VeylaTestEnvironment);

}  // namespace
