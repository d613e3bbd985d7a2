// The panels' OLE drop target: which files a drag carries, which
// registered control is under the pointer, its frame, and the drop.
#include "builder/framework/drop_target.h"

#include <shellapi.h>
#include <shlobj.h>

#include "builder/framework/wide_text.h"
#include "foundation/any/ascii.h"

namespace {

// The files of every file-list format the data offers: how many, and the
// name of the last one.
struct CDraggedFiles {
    UINT count = 0;
    std::string last;
};

// Adds to files rather than replacing, so several calls add up their counts, and the last call
// that finds files sets the name. A failed GetData leaves files as it was.
void CountFiles(IDataObject* data, CDraggedFiles& files) {
    FORMATETC wanted{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&wanted, &medium)))
        return;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        auto drop = static_cast<HDROP>(medium.hGlobal);
        // An index of 0xFFFFFFFF asks DragQueryFileW for the number of files rather than for a
        // name.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        if (count) {
            // With no buffer, DragQueryFileW gives the name's length without the terminator, so
            // one more character is made room for. The second call returns the characters copied,
            // and the resize drops the terminator (a 10-character name: buffer 11, then resized to
            // 10).
            std::wstring name(std::size_t(DragQueryFileW(drop, count - 1, nullptr, 0)) + 1, L'\0');
            name.resize(DragQueryFileW(drop, count - 1, name.data(), UINT(name.size())));
            files.last = Utf8(name);
        }
        files.count += count;
    }
    // Frees the medium on every path that got one, whatever storage type it came in.
    ReleaseStgMedium(&medium);
}

// Calls CountFiles once for each CF_HDROP entry the enumerator yields. DragEnter holds a file only
// when the total is exactly 1, so a data object whose list names CF_HDROP twice counts its one
// file twice and is not held.
CDraggedFiles DraggedFiles(IDataObject* data) {
    CDraggedFiles files;
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(data->EnumFormatEtc(DATADIR_GET, &formats)) || !formats) {
        CountFiles(data, files);  // a data object that lists no formats may still hold files
        return files;
    }
    for (FORMATETC format; formats->Next(1, &format, nullptr) == S_OK;) {
        // The enumerator allocates each target device with the COM allocator, and the caller frees
        // it.
        if (format.ptd)
            CoTaskMemFree(format.ptd);
        if (format.cfFormat == CF_HDROP)
            CountFiles(data, files);
    }
    formats->Release();
    return files;
}

// Gives an empty string when any step fails. The caller then keeps the shortcut's own name.
std::string ShortcutTarget(const std::string& shortcut) {
    std::string target;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // A shortcut keeps at most MAX_PATH characters of its target.
        wchar_t path[MAX_PATH] = L"";
        // Load, Resolve and GetPath each need the step before them. Only when all three succeed is
        // target set; otherwise path stays empty.
        if (SUCCEEDED(file->Load(Wide(shortcut).c_str(), STGM_READ)) &&
            SUCCEEDED(link->Resolve(GetDesktopWindow(), SLR_ANY_MATCH)) &&
            SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)))
            target = Utf8(path);
        file->Release();
    }
    link->Release();
    return target;
}

}  // namespace

// Packs the upper-cased extension's four bytes high byte first. For "pic.ico", ".ICO" gives 0x2E,
// 0x49, 0x43, 0x4F, which shift into 0x2E49434F. For "a.7z", ".7Z" has three characters, so the
// result is 0.
std::uint32_t ExtensionCode(const std::string& path) {
    const std::string extension = UpperExtension(path);
    if (extension.size() != 4)
        return 0;
    std::uint32_t code = 0;
    for (char c : extension)
        code = code << 8 | std::uint8_t(c);
    return code;
}

std::string ResolveDroppedName(const std::string& name) {
    std::string resolved = name;
    if (UpperExtension(name) == ".LNK")
        if (std::string target = ShortcutTarget(name); !target.empty())
            resolved = target;
    const std::wstring path = SystemPath(resolved);
    // With no buffer, GetLongPathNameW returns the size needed including the terminator, or 0 when
    // it fails. On 0 the string stays empty, length stays 0 and the name is kept.
    std::wstring longName(std::size_t(GetLongPathNameW(path.c_str(), nullptr, 0)), L'\0');
    const DWORD length = longName.empty() ? 0 : GetLongPathNameW(path.c_str(), longName.data(), DWORD(longName.size()));
    // On success the result is the length without the terminator, so it is below the buffer size.
    // A larger result means the buffer was too small, and the name is then left as it was.
    if (length && length < longName.size()) {
        longName.resize(length);
        // Without the prefix SystemPath may have added.
        if (longName.rfind(L"\\\\?\\UNC\\", 0) == 0)
            longName = L"\\\\" + longName.substr(8);
        else if (longName.rfind(L"\\\\?\\", 0) == 0)
            longName = longName.substr(4);
        resolved = Utf8(longName);
    }
    return resolved;
}

// m_references starts at 1 for the panel. When registration fails, the object still exists and
// Revoke only drops that one reference.
CDropTarget::CDropTarget(HWND panel) : m_panel(panel) {
    m_registered = SUCCEEDED(RegisterDragDrop(panel, this));
}

// Release may delete this object, so it comes last, and nothing may touch a member after it.
void CDropTarget::Revoke() {
    if (m_registered)
        RevokeDragDrop(m_panel);
    m_registered = false;
    Release();
}

// Slots are never emptied, so a panel can register at most 16 controls over its window's life.
void CDropTarget::Register(HWND control, std::uint32_t extension, Action action) {
    for (Slot& slot : m_slots)
        if (!slot.control) {
            slot = Slot{control, extension, std::move(action)};
            return;
        }
}

HRESULT CDropTarget::QueryInterface(REFIID id, void** object) {
    if (id == IID_IUnknown || id == IID_IDropTarget) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CDropTarget::AddRef() { return ULONG(InterlockedIncrement(&m_references)); }

// Returns the value InterlockedDecrement gave, not m_references, because this object may already
// be deleted.
ULONG CDropTarget::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0)
        delete this;
    return ULONG(left);
}

// Drag state is reset at each entry, and only a drag of exactly one file whose name resolves is
// held. The name is resolved once here, and not again on every move.
HRESULT CDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
    m_fileHeld = false;
    m_path.clear();
    const CDraggedFiles files = DraggedFiles(data);
    if (files.count == 1) {
        m_path = ResolveDroppedName(files.last);
        m_fileHeld = !m_path.empty();
    }
    // DragOver sets the effect and draws the frame for the entry point at once.
    return DragOver(keys, point, effect);
}

const CDropTarget::Slot* CDropTarget::TargetAt(POINTL point) const {
    if (!m_fileHeld)
        return nullptr;
    // The filter compares against the resolved path, so a shortcut is accepted or refused by its
    // target's extension.
    const std::uint32_t extension = ExtensionCode(m_path);
    // Slots are scanned in registration order, so where registered controls overlap, the first one
    // registered wins.
    for (const Slot& slot : m_slots) {
        if (!slot.control || !IsWindowVisible(slot.control))
            continue;
        POINT inside{point.x, point.y};
        RECT area;
        // The point comes in screen co-ordinates and is converted for each control, because each
        // client rectangle starts at 0,0.
        ScreenToClient(slot.control, &inside);
        GetClientRect(slot.control, &area);
        if (PtInRect(&area, inside) && (slot.extension == 0 || slot.extension == extension))
            return &slot;
    }
    return nullptr;
}

HRESULT CDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
    const Slot* target = TargetAt(point);
    // The old frame must be erased while m_target still points to the old slot, because
    // RemoveFrame repaints m_target's control.
    if (target != m_target) {
        RemoveFrame();
        m_target = target;
    }
    // m_framed keeps the frame from being drawn again on every mouse move over the same control.
    if (m_target && !m_framed) {
        HDC dc = GetDC(m_target->control);
        RECT area;
        GetClientRect(m_target->control, &area);
        // The frame is drawn straight onto the control's device context and is not part of its own
        // painting, so any repaint of the control erases it.
        FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(m_target->control, dc);
        m_framed = true;
    }
    *effect = m_target ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

void CDropTarget::RemoveFrame() {
    if (m_framed && m_target) {
        // Invalidating and then updating at once repaints the control without the frame before the
        // drag moves on.
        InvalidateRect(m_target->control, nullptr, TRUE);
        UpdateWindow(m_target->control);
    }
    m_framed = false;
}

HRESULT CDropTarget::DragLeave() {
    RemoveFrame();
    m_target = nullptr;
    m_fileHeld = false;
    return S_OK;
}

// Uses the drop point rather than m_target, and clears the drag state before running the action.
HRESULT CDropTarget::Drop(IDataObject*, DWORD, POINTL point, DWORD* effect) {
    RemoveFrame();
    // The drop counts where it happens, whatever the last move showed.
    const Slot* target = TargetAt(point);
    m_target = nullptr;
    m_fileHeld = false;
    *effect = target ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    if (target) {
        // The action gets a copy, so whatever happens to m_path while the action runs does not
        // change its argument.
        const std::string path = m_path;
        target->action(target->control, path);
    }
    return S_OK;
}
