// Icon files of the builder's one layout, from an icon through the screen's
// device context (see assembly/icon.h for the layout).
#include "builder/sea/icon_file.h"

#include "assembly/icon.h"
#include "builder/framework/files.h"
#include "builder/framework/wide_text.h"

namespace {

constexpr int kIconSide = assembly::icon_side;
constexpr int kMaskBytes = kIconSide * kIconSide / 8;

void Put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t value) {
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

// An icon's two bitmaps, deleted with their owner.
class CIconBitmaps {
public:
    explicit CIconBitmaps(HICON icon) { m_valid = icon && GetIconInfo(icon, &m_info); }
    ~CIconBitmaps() {
        if (m_valid) {
            DeleteObject(m_info.hbmColor);
            DeleteObject(m_info.hbmMask);
        }
    }
    CIconBitmaps(const CIconBitmaps&) = delete;
    CIconBitmaps& operator=(const CIconBitmaps&) = delete;

    bool Valid() const { return m_valid; }
    HBITMAP Colour() const { return m_info.hbmColor; }
    // A monochrome icon has no colour bitmap: its mask bitmap is twice as
    // tall, the AND mask above the image.
    HBITMAP Mask() const { return m_info.hbmMask; }
    bool IsSide(int side) const {
        BITMAP shape{};
        if (!GetObjectA(Colour() ? Colour() : Mask(), sizeof shape, &shape))
            return false;
        return shape.bmWidth == side && shape.bmHeight == (Colour() ? side : 2 * side);
    }

private:
    ICONINFO m_info{};
    bool m_valid = false;
};

struct CDibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};

CDibHeader DibHeader(int height, int bits) {
    CDibHeader dib{};
    dib.header.biSize = sizeof dib.header;
    dib.header.biWidth = kIconSide;
    dib.header.biHeight = height;  // positive: bottom-up rows
    dib.header.biPlanes = 1;
    dib.header.biBitCount = WORD(bits);
    dib.header.biCompression = BI_RGB;
    return dib;
}

// The icon's colour data and mask as the file stores them, converted with
// the screen's device context. An icon of another size is scaled first.
bool IconBits(HICON icon, std::uint8_t* colour, std::uint8_t* mask) {
    HICON scaled = nullptr;
    {
        CIconBitmaps probe(icon);
        if (!probe.Valid())
            return false;
        if (!probe.IsSide(kIconSide))
            scaled = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, kIconSide, kIconSide, 0));
    }
    CIconBitmaps bitmaps(scaled ? scaled : icon);
    bool done = false;
    if (HDC screen = GetDC(nullptr); bitmaps.Valid() && screen) {
        CDibHeader colourDib = DibHeader(kIconSide, 32);
        if (bitmaps.Colour()) {
            CDibHeader maskDib = DibHeader(kIconSide, 1);
            done = GetDIBits(screen, bitmaps.Colour(), 0, kIconSide, colour, reinterpret_cast<BITMAPINFO*>(&colourDib),
                             DIB_RGB_COLORS) == kIconSide &&
                   GetDIBits(screen, bitmaps.Mask(), 0, kIconSide, mask, reinterpret_cast<BITMAPINFO*>(&maskDib),
                             DIB_RGB_COLORS) == kIconSide;
        } else {
            // Monochrome: the colour data is the image half in black and
            // white (rows 0 to 31 of the bottom-up bitmap), the mask the
            // AND half (rows 32 to 63).
            colourDib = DibHeader(2 * kIconSide, 32);
            CDibHeader maskDib = DibHeader(2 * kIconSide, 1);
            done = GetDIBits(screen, bitmaps.Mask(), 0, kIconSide, colour, reinterpret_cast<BITMAPINFO*>(&colourDib),
                             DIB_RGB_COLORS) == kIconSide &&
                   GetDIBits(screen, bitmaps.Mask(), kIconSide, kIconSide, mask,
                             reinterpret_cast<BITMAPINFO*>(&maskDib), DIB_RGB_COLORS) == kIconSide;
        }
        ReleaseDC(nullptr, screen);
    }
    if (scaled)
        DestroyIcon(scaled);
    return done;
}

}  // namespace

std::vector<std::uint8_t> IconFileBytes(HICON icon) {
    if (!icon)
        return {};
    std::vector<std::uint8_t> file(assembly::icon_file_size, 0);
    std::uint8_t* at = file.data();
    if (!IconBits(icon, at + assembly::icon_image_offset + assembly::bitmap_header_size,
                  at + assembly::icon_file_size - kMaskBytes))
        return {};
    Put16(at + 2, 1);  // an icon
    Put16(at + 4, 1);  // one image
    at[6] = kIconSide;
    at[7] = kIconSide;
    Put16(at + 10, 1);
    Put16(at + 12, assembly::icon_bits);
    Put32(at + 14, assembly::icon_image_size);
    Put32(at + 18, assembly::icon_image_offset);
    std::uint8_t* image = at + assembly::icon_image_offset;
    Put32(image, assembly::bitmap_header_size);
    Put32(image + 4, kIconSide);
    Put32(image + 8, 2 * kIconSide);
    Put16(image + 12, 1);
    Put16(image + 14, assembly::icon_bits);
    Put32(image + 20, 1024);  // the size field as the layout fixes it, not the data's size
    return file;
}

void WriteIconFile(HICON icon, const std::string& path) {
    const std::vector<std::uint8_t> file = IconFileBytes(icon);
    if (file.empty())
        return;
    HANDLE out = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    const bool whole = WriteFile(out, file.data(), DWORD(file.size()), &written, nullptr) && written == file.size();
    CloseHandle(out);
    if (!whole)
        RemoveFile(path);  // half an icon file is no icon file
}
