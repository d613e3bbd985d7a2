// CByteStream over its three backings. Memory backings keep their own
// position and logical size; a file uses the system's file pointer.
#include "builder/framework/byte_stream.h"

#include "builder/framework/wide_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A new memory stream starts with this many bytes, and each growth in Write adds this much beyond
// what the write needs, so a run of small writes reallocates about once per thousand bytes.
constexpr std::uint32_t growth = 1000;  // spare bytes added whenever a block grows

const char caption[] = "SEA Warning";

// With no reason the exception text is just "Stream Error: ", which is what memory overruns and
// unopened streams produce.
[[noreturn]] void Fail(const char* reason = "") { throw CStepException(CStepException::stream_error, reason); }

void OsError() { MessageBoxA(nullptr, "OSErr encountered", caption, MB_OK); }
void NullPointer() { MessageBoxA(nullptr, "NULL Ptr encountered", caption, MB_OK); }

// Locks a movable block for the length of one operation.
class CLocked {
public:
    // GlobalLock fails on a null or freed block, so m_bytes may be null; the destructor unlocks
    // only a lock that succeeded, and callers must check get().
    explicit CLocked(HGLOBAL block) : m_block(block), m_bytes(static_cast<std::uint8_t*>(GlobalLock(block))) {}
    ~CLocked() {
        if (m_bytes)
            GlobalUnlock(m_block);
    }
    CLocked(const CLocked&) = delete;
    CLocked& operator=(const CLocked&) = delete;
    std::uint8_t* get() const { return m_bytes; }

private:
    HGLOBAL m_block;
    std::uint8_t* m_bytes;
};

}  // namespace

// The system error is read first, before anything else can overwrite it. snprintf cuts a long
// reason so that the whole text fits in 300 bytes.
CStepException::CStepException(int number, const char* reason) : m_number(number), m_system(GetLastError()) {
    char text[300];
    std::snprintf(text, sizeof text, "Stream Error: %s", reason);
    m_text = text;
}

bool CByteStream::OpenFile(const std::string& path, Access access, bool showFailure) {
    Close();
    // OPEN_ALWAYS creates a missing file and keeps an existing one's bytes. A writer shares
    // nothing, so another process cannot read a half-written SEA.
    DWORD desired = access == ReadAccess ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD share = access == ReadAccess ? FILE_SHARE_READ : 0;
    m_file = CreateFileW(SystemPath(path).c_str(), desired, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        if (showFailure) {
            // The message box may change the last error, so it is saved and put back for the
            // caller and for a later CStepException.
            const DWORD error = GetLastError();
            OsError();
            SetLastError(error);
        }
        return false;
    }
    m_kind = Kind::File;
    return true;
}

bool CByteStream::OpenMemory(HGLOBAL block) {
    Close();
    if (!block) {
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, growth);
        if (!block) {
            NullPointer();
            return false;
        }
        m_size = 0;
    } else {
        // An adopted block now belongs to the stream: Close and the destructor free it with
        // GlobalFree.
        m_size = std::uint32_t(GlobalSize(block));
    }
    m_block = block;
    m_position = 0;
    m_kind = Kind::Memory;
    return true;
}

void CByteStream::OpenFixed(void* data, std::uint32_t count) {
    Close();
    m_fixed = static_cast<std::uint8_t*>(data);
    m_size = count;
    m_position = 0;
    m_kind = Kind::Fixed;
}

void CByteStream::Close() {
    if (m_kind == Kind::File) {
        // Errors here are ignored; a caller that must know whether the bytes reached the disk
        // calls Flush before closing.
        FlushFileBuffers(m_file);
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    } else if (m_kind == Kind::Memory) {
        // A Fixed backing is only forgotten, never freed, because its memory belongs to someone
        // else, such as a locked resource.
        GlobalFree(m_block);
        m_block = nullptr;
    }
    m_fixed = nullptr;
    m_size = m_position = 0;
    m_kind = Kind::None;
}

void CByteStream::Flush() {
    if (m_kind == Kind::File && !FlushFileBuffers(m_file))
        Fail("Error writing stream");
}

std::uint32_t CByteStream::Allocated() const { return m_block ? std::uint32_t(GlobalSize(m_block)) : 0; }

std::uint64_t CByteStream::Size() {
    switch (m_kind) {
    case Kind::File: {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(m_file, &size))
            Fail("Error reading stream");
        return std::uint64_t(size.QuadPart);
    }
    case Kind::Memory:
    case Kind::Fixed:
        return m_size;
    default:
        Fail();
    }
}

std::uint64_t CByteStream::Tell() {
    switch (m_kind) {
    case Kind::File: {
        LARGE_INTEGER position{};
        LARGE_INTEGER none{};
        if (!SetFilePointerEx(m_file, none, &position, FILE_CURRENT))
            Fail("SetStream Range error");
        return std::uint64_t(position.QuadPart);
    }
    case Kind::Memory:
    case Kind::Fixed:
        return m_position;
    default:
        Fail();
    }
}

void CByteStream::Seek(std::int64_t distance, Origin origin) {
    // Sizes stay far below 2^63, so the sums cannot overflow.
    std::int64_t target = distance;
    if (origin == FromCurrent)
        target += std::int64_t(Tell());
    else if (origin == FromEnd)
        target += std::int64_t(Size());
    // Seeking exactly to the end is allowed: with size 10, target 10 passes and target 11 raises.
    if (target < 0 || std::uint64_t(target) > Size())
        Fail("SetStream Range error");
    if (m_kind == Kind::File) {
        LARGE_INTEGER to;
        to.QuadPart = target;
        if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN))
            Fail("SetStream Range error");
    } else {
        m_position = std::uint32_t(target);
    }
}

void CByteStream::Read(void* buffer, std::uint32_t count) {
    if (m_kind == Kind::File) {
        DWORD done = 0;
        if (!ReadFile(m_file, buffer, count, &done, nullptr) || done != count)
            Fail("Error reading stream");
        return;
    }
    // m_position never exceeds m_size, so the subtraction cannot wrap. With size 10 and position
    // 8, a read of 3 bytes raises because 3 > 2.
    if (m_kind == Kind::None || count > m_size - m_position)
        Fail();
    if (m_kind == Kind::Fixed) {
        std::memcpy(buffer, m_fixed + m_position, count);
    } else {
        CLocked bytes(m_block);
        std::memcpy(buffer, bytes.get() + m_position, count);
    }
    m_position += count;
}

void CByteStream::Grow(std::uint32_t needed) {
    HGLOBAL grown = GlobalReAlloc(m_block, needed, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) {
        NullPointer();
        Fail();
    }
    m_block = grown;
}

void CByteStream::Write(const void* buffer, std::uint32_t count) {
    switch (m_kind) {
    case Kind::File: {
        DWORD done = 0;
        if (!WriteFile(m_file, buffer, count, &done, nullptr) || done != count)
            Fail("Error writing stream");
        return;
    }
    case Kind::Fixed:
        if (count > m_size - m_position)
            Fail();
        std::memcpy(m_fixed + m_position, buffer, count);
        m_position += count;
        return;
    case Kind::Memory:
        // Example: position 900, count 200, 1000 bytes allocated; 1100 > 1000, so the block grows
        // to 900 + 200 + 1000 = 2100 bytes.
        if (std::uint64_t(m_position) + count > Allocated())
            Grow(m_position + count + growth);
        {
            CLocked bytes(m_block);
            std::memcpy(bytes.get() + m_position, buffer, count);
        }
        m_position += count;
        // The size is a high-water mark: overwriting earlier bytes after a Seek never shrinks it.
        m_size = std::max(m_size, m_position);
        return;
    default:
        Fail();
    }
}

std::uint8_t CByteStream::ReadByte() {
    std::uint8_t value;
    Read(&value, 1);
    return value;
}

void CByteStream::WriteByte(std::uint8_t value) {
    // A byte written at the end of a full block first gets growth spare bytes.
    if (m_kind == Kind::Memory && m_position == m_size && m_size == Allocated())
        Grow(m_size + growth);
    Write(&value, 1);
}

std::uint16_t CByteStream::ReadU16() {
    std::uint8_t b[2];
    Read(b, 2);
    // High byte first: the bytes 0x12 0x34 give 0x1234.
    return std::uint16_t(b[0] << 8 | b[1]);
}

std::uint32_t CByteStream::ReadU32() {
    std::uint8_t b[4];
    Read(b, 4);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

void CByteStream::WriteU16(std::uint16_t value) {
    const std::uint8_t b[2] = {std::uint8_t(value >> 8), std::uint8_t(value)};
    Write(b, 2);
}

void CByteStream::WriteU32(std::uint32_t value) {
    const std::uint8_t b[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                               std::uint8_t(value)};
    Write(b, 4);
}

void CByteStream::ReadPString(char* buffer) {
    // The buffer is cleared before the length is read, so a failing ReadByte still leaves an
    // empty, terminated string.
    buffer[0] = '\0';
    std::uint8_t length = ReadByte();
    try {
        Read(buffer, length);
        buffer[length] = '\0';
    } catch (CStepException&) {
        buffer[0] = '\0';
        throw;
    }
}

void CByteStream::WritePString(const char* text) {
    // A 300-character text writes length 44 and then only its first 44 characters.
    std::uint8_t length = std::uint8_t(std::strlen(text) % 256);
    WriteByte(length);
    Write(text, length);
}

void CByteStream::WriteBlock(HGLOBAL block) {
    if (!block) {
        WriteU32(0);
        return;
    }
    std::uint32_t size = std::uint32_t(GlobalSize(block));
    WriteU32(size);
    // A block that cannot be locked raises after its length has already been written.
    CLocked bytes(block);  // unlocked again when Write throws
    if (!bytes.get())
        Fail();
    Write(bytes.get(), size);
}

std::uint8_t* CByteStream::Lock() {
    if (m_kind == Kind::Fixed)
        return m_fixed;
    if (m_kind != Kind::Memory)
        Fail();
    return static_cast<std::uint8_t*>(GlobalLock(m_block));
}

void CByteStream::Unlock() {
    if (m_kind == Kind::Memory)
        GlobalUnlock(m_block);
}

void CByteStream::CopyFrom(CByteStream& source, std::uint64_t start, std::uint64_t count) {
    // Seek runs before count is derived, so a start past the source's end raises before anything
    // is copied.
    source.Seek(std::int64_t(start), FromStart);
    if (count == 0)
        count = source.Size() - start;
    if (count == 0)
        return;
    // A memory block cannot hold 4 GiB in a 32-bit process; the stream
    // would fail halfway anyway.
    if (m_kind != Kind::File && count > 0xFFFFFFFFu - m_position)
        Fail();
    // An empty memory destination is sized once for the whole copy, so the Writes below never
    // reallocate.
    if (m_kind == Kind::Memory && m_size == 0 && Allocated() < count)
        Grow(std::uint32_t(count));
    // The largest transfer buffer the system grants, halving down from the
    // whole copy (at most 16 MiB: larger buffers copy no faster).
    constexpr std::uint64_t largest = 16u << 20;
    std::vector<std::uint8_t> buffer;
    // Each refusal halves the piece, rounding up: 16 MiB, 8 MiB and so on down to 1. (1 + 1) / 2
    // is 1 again, so a refused single byte ends the search by raising.
    for (std::uint32_t piece = std::uint32_t(std::min(count, largest));; piece = (piece + 1) / 2) {
        try {
            buffer.resize(piece);
            break;
        } catch (std::bad_alloc&) {
            if (piece == 1) {
                NullPointer();
                Fail();
            }
        }
    }
    for (std::uint64_t done = 0; done < count;) {
        // The final piece is the remainder. Example: with an 8 MiB buffer and 20 MiB to copy, the
        // pieces are 8, 8 and 4 MiB.
        const auto piece = std::uint32_t(std::min<std::uint64_t>(buffer.size(), count - done));
        source.Read(buffer.data(), piece);
        Write(buffer.data(), piece);
        done += piece;
    }
}

bool CByteStream::FindPattern(std::uint32_t value) {
    const std::uint8_t pattern[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                                     std::uint8_t(value)};
    const std::uint64_t size = Size();
    std::uint64_t position = Tell();
    // Read in windows that overlap by three bytes, so a match across two
    // windows is still seen.
    constexpr std::uint32_t window = 64 * 1024;
    std::vector<std::uint8_t> bytes;
    while (size > position && size - position > 4) {
        // Candidates are the positions p with size - p > 4.
        const std::uint64_t last_candidate = size - 5;
        // Example: size 20, position 0 gives last candidate 15 and span 16. The read covers 19
        // bytes, 0 to 18, so candidate 15 compares bytes 15 to 18. Position then becomes 16, where
        // only four bytes remain and the loop ends.
        const auto span = std::uint32_t(std::min<std::uint64_t>(window, last_candidate - position + 1));
        bytes.resize(span + 3);
        Seek(std::int64_t(position), FromStart);
        // These reads move the stream; when nothing matches, it is not returned to where the
        // search began.
        Read(bytes.data(), span + 3);
        for (std::uint32_t i = 0; i < span; ++i)
            if (std::memcmp(bytes.data() + i, pattern, 4) == 0) {
                Seek(std::int64_t(position + i), FromStart);
                return true;
            }
        position += span;
    }
    return false;
}
