// The sample tree (../maker.h) as an extraction must leave it under Wine,
// seen through the wide-character file functions (its names are Greek and
// Japanese): every entry with its bytes, last-write time and attributes.
// Bytes are read with guidriver's file helpers.
#pragma once

#include <string>

namespace test_support {

// The first difference between the sample tree and what lies below `root`
// (a Windows path, UTF-8 as guidriver takes them), or "" when there is none.
std::string sample_difference(const std::string& root);

}  // namespace test_support
