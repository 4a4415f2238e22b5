// A table row's test name: the letters and digits of its `what`, so that
// rows are described in words and still make valid test names.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testsupport {

template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

}  // namespace testsupport
