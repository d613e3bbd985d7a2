// CByteStream: the builder's one stream, over a file, a growable memory block
// or a fixed piece of memory (a locked resource). Create builds the settings
// block in one, reads the stub and the archive through others and writes the
// temporary SEA with a fourth. Integers are big-endian, the settings block's
// byte order.
//
// Failures of the stream itself raise CStepException; a file that cannot be
// opened or memory that cannot be had is shown to the creator at once ("SEA
// Warning") and the open operation returns false.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "settings/block.h"

class CStepException {
public:
    static constexpr int stream_error = 300;

    // reason may be empty: memory overruns carry no reason text.
    CStepException(int number, const char* reason);

    int Number() const { return m_number; }
    const std::string& Text() const { return m_text; }
    // The system's error code when the failure was raised (0 for none), for
    // a message that says why a file operation failed.
    unsigned long SystemError() const { return m_system; }

private:
    int m_number;
    std::string m_text;
    unsigned long m_system;
};

class CByteStream {
public:
    enum Access { ReadAccess, WriteAccess };
    enum Origin { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    CByteStream() = default;
    ~CByteStream() { Close(); }
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    // Opens an existing file or creates it (never truncates). Reading shares
    // with other readers; writing shares nothing. With showFailure false the
    // caller reports a failure itself (the system's error code is kept).
    // The path is UTF-8 and may be of any length.
    bool OpenFile(const std::string& path, Access access, bool showFailure = true);
    // Adopts a movable memory block (its whole size is the content), or
    // starts empty when block is null.
    bool OpenMemory(HGLOBAL block = nullptr);
    // Read-only view of count bytes; writes may overwrite inside them only.
    void OpenFixed(void* data, std::uint32_t count);
    // Flushes and closes a file; frees a growable block.
    void Close();
    // Writes a file's buffered bytes through to the disk; a failure raises
    // CStepException (a write the system only finishes here can still fail).
    void Flush();

    // 64-bit where a file is behind the stream: an archive may pass 4 GiB.
    // Memory backings stay below 4 GiB (a 32-bit process's blocks).
    std::uint64_t Size();
    std::uint64_t Tell();
    void Seek(std::int64_t distance, Origin origin);

    void Read(void* buffer, std::uint32_t count);
    void Write(const void* buffer, std::uint32_t count);
    std::uint8_t ReadByte();
    void WriteByte(std::uint8_t value);

    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    // A length byte, then the characters. buffer holds 256 bytes and is
    // always terminated, even when the read fails halfway.
    void ReadPString(char* buffer);
    // Writes strlen(text) mod 256 as the length, then that many characters.
    void WritePString(const char* text);
    // A u32 length (the block's allocated size), then its bytes; null: 0.
    void WriteBlock(HGLOBAL block);

    // Direct access to a growable stream's bytes.
    std::uint8_t* Lock();
    void Unlock();

    // Appends count bytes of source from start at this stream's position;
    // count 0 means up to the source's end.
    void CopyFrom(CByteStream& source, std::uint64_t start, std::uint64_t count);

    // Searches forward from the position for value's four bytes, high byte
    // first; on success the stream stands at the match. Gives up when four
    // or fewer bytes remain, so the last four bytes never match.
    bool FindPattern(std::uint32_t value);

private:
    enum class Kind { None, File, Memory, Fixed };

    void Grow(std::uint32_t needed);
    std::uint32_t Allocated() const;

    Kind m_kind = Kind::None;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HGLOBAL m_block = nullptr;
    std::uint8_t* m_fixed = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
};

// The settings library writes the block through this adapter, so the format
// has one implementation and the builder's stream stays the storage.
class CStreamSink : public settings::byte_sink {
public:
    explicit CStreamSink(CByteStream& stream) : m_stream(stream) {}
    void write(const void* data, std::size_t count) override { m_stream.Write(data, std::uint32_t(count)); }
    void read(void* data, std::size_t count) override { m_stream.Read(data, std::uint32_t(count)); }
    std::uint64_t position() override { return m_stream.Tell(); }
    void seek(std::uint64_t position) override { m_stream.Seek(std::int64_t(position), CByteStream::FromStart); }
    std::uint64_t length() override { return m_stream.Size(); }

private:
    CByteStream& m_stream;
};
