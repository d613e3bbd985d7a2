// CDropTarget: lets the creator drop one file from the shell onto chosen
// controls of a panel (an archive onto the General panel's archive field,
// any file onto an icon well). One object serves a whole panel window; the
// panel registers up to 16 controls, each with an extension filter and an
// action. While a file is dragged over a visible registered control that
// accepts it, the control gets a black frame and the drag shows "copy".
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <functional>
#include <string>

// The extension of the file name's last ".", upper-cased, as a 32-bit value
// with the dot in the high byte (".ZIP" gives 0x2E5A4950) when it is four
// characters long with the dot; 0 for any other extension.
std::uint32_t ExtensionCode(const std::string& path);

// A dropped name as the file system knows it: a shortcut (.lnk) becomes its
// target, and every component gets its stored long name. A step that fails
// leaves the name as it was.
std::string ResolveDroppedName(const std::string& name);

class CDropTarget final : public IDropTarget {
public:
    using Action = std::function<void(HWND control, const std::string& path)>;
    static constexpr int slots = 16;

    // Made with one reference, the panel's; registered with OLE for the
    // panel window (nothing more when that fails).
    explicit CDropTarget(HWND panel);
    // Revokes the registration and drops the panel's reference; the panel
    // calls it when its window goes.
    void Revoke();

    // Fills the next free slot; extension 0 accepts any file. Nothing when
    // all 16 are taken.
    void Register(HWND control, std::uint32_t extension, Action action);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

private:
    struct Slot {
        HWND control = nullptr;
        std::uint32_t extension = 0;
        Action action;
    };

    ~CDropTarget() = default;  // only Release deletes
    // The first visible registered control under the point (screen
    // co-ordinates) that accepts the held file.
    const Slot* TargetAt(POINTL point) const;
    void RemoveFrame();

    LONG m_references = 1;
    HWND m_panel;
    bool m_registered = false;
    Slot m_slots[slots];
    bool m_fileHeld = false;
    std::string m_path;
    const Slot* m_target = nullptr;
    bool m_framed = false;
};
