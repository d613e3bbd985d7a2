// The sample tree (../maker.h) as an extraction must leave it under Wine,
// seen through the wide-character file functions (its names are Greek and
// Japanese): every entry with its bytes, last-write time and attributes.
#pragma once

#include <string>

namespace test_support {

// The first difference between the sample tree and what lies below `root`
// (a Windows path), or "" when there is none.
std::string sample_difference(const std::wstring& root);

}  // namespace test_support
