#include "builder/sea/stub_resource.h"

#include <windows.h>

#include "builder/resources/resource.h"
#include "foundation/any/ascii.h"

const char* StubType(const std::string& archive) {
    const std::string extension = UpperExtension(archive);
    if (extension == ".QVX")
        return "QVX5";
    if (extension == ".ZIP")
        return "ZIP";
    return nullptr;
}

CStubBytes FindStub(const char* type) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceExA(self, type, MAKEINTRESOURCEA(IDR_STUB), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
    void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return {};
    return {data, std::uint32_t(SizeofResource(self, found))};
}
