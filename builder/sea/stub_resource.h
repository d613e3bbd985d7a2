// The stub programs the builder carries as resources: type "ZIP" or "QVX5"
// (assembly::stub_for names the type), id 128, US English
// (builder/CMakeLists.txt embeds them).
#pragma once

#include <cstdint>
#include <vector>

// The stub of that type; empty when the builder lacks it.
std::vector<std::uint8_t> FindStub(const char* type);
