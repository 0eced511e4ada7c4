// Names of the running test alone, for the named objects and files that it makes.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace ox::test {

inline std::string uniqueName(const std::string& what) {
    return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + what;
}

}  // namespace ox::test
