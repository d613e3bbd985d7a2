/*
 * Copies the stub of the given resource type out of the running program's own resources into a
 * vector, returning empty when any lookup step fails.
 */
#include "builder/sea/stub_resource.h"

#include <windows.h>

#include "builder/resources/resource.h"

std::vector<std::uint8_t> FindStub(const char* type) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceExA(self, type, MAKEINTRESOURCEA(IDR_STUB), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
    const auto* data = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    if (!data)
        return {};
    return {data, data + SizeofResource(self, found)};
}
