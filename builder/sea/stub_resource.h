// The stub programs the builder carries as resources: type "ZIP" or "QVX5",
// id 128, US English (builder/CMakeLists.txt embeds them).
#pragma once

#include <cstdint>
#include <string>

// The resource type of the stub for the archive's extension (.ZIP or .QVX,
// any letter case), or null for any other extension.
const char* StubType(const std::string& archive);

struct CStubBytes {
    void* data = nullptr;  // null when the builder lacks the stub
    std::uint32_t size = 0;
};
// The stub of that type, as the module holds it (no copy).
CStubBytes FindStub(const char* type);
