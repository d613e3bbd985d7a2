// dropfiles: a test helper that drags a file list (the shell's CF_HDROP
// format) through OLE drag and drop, as dragging files out of a folder
// window would, and drops it.
//
//   dropfiles [--step EVENT] X,Y[;X,Y...] FILE [FILE...]
//
// The pointer visits the screen points in order, resting on each for a
// while, and the files are dropped on the last one. With --step it stays on
// each point, once the target has answered there, until the named event
// (auto-reset, made by the caller) is set, so that a test can look at the
// target at every point; it gives up after 20 s and cancels the drag. The
// exit code has bit i set when the target under point i showed the copy
// effect; 0x100 and up are usage or system errors. Nothing of the pointer's
// real buttons is read: this program alone decides when the drop happens.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTicksPerPoint = 6;  // OLE follows the pointer about every 50 ms
constexpr DWORD kStepTimeoutMs = 20000;

HGLOBAL FileList(const std::vector<std::string>& files) {
    std::size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& file : files)
        size += file.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    char* at = reinterpret_cast<char*>(header + 1);
    for (const std::string& file : files) {
        std::memcpy(at, file.c_str(), file.size() + 1);
        at += file.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

class CFileData : public IDataObject {
public:
    explicit CFileData(std::vector<std::string> files) : m_files(std::move(files)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(InterlockedDecrement(&m_references)); }  // on the stack

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = FileList(m_files);
        medium->pUnkForRelease = nullptr;
        return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC list{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &list, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    LONG m_references = 1;
    std::vector<std::string> m_files;
};

// Moves the pointer from point to point on OLE's ticks, notes the effect
// shown at each, and drops after the last.
class CPointerPath : public IDropSource {
public:
    CPointerPath(std::vector<POINT> points, HANDLE step) : m_points(std::move(points)), m_step(step) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IDropSource) {
            *object = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
        if (escape)
            return DRAGDROP_S_CANCEL;
        const std::size_t point = m_ticks / kTicksPerPoint;
        // The previous point's last tick has been answered: its target has
        // seen the pointer there.
        if (m_step && m_ticks > 0 && m_ticks % kTicksPerPoint == 0 &&
            WaitForSingleObject(m_step, kStepTimeoutMs) != WAIT_OBJECT_0)
            return DRAGDROP_S_CANCEL;
        if (point >= m_points.size())
            return DRAGDROP_S_DROP;
        if (m_ticks % kTicksPerPoint == 0)
            SetCursorPos(m_points[point].x, m_points[point].y);
        ++m_ticks;
        // Keeps OLE's loop turning even when no real input arrives.
        PostThreadMessageA(GetCurrentThreadId(), WM_MOUSEMOVE, 0, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
        // The effect on the point's last tick counts: the pointer has
        // settled there by then.
        const std::size_t point = (m_ticks - 1) / kTicksPerPoint;
        if (m_ticks % kTicksPerPoint == 0 && point < m_points.size()) {
            if (effect & DROPEFFECT_COPY)
                m_shown |= 1u << point;
            else
                m_shown &= ~(1u << point);
        }
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

    unsigned Shown() const { return m_shown; }

private:
    std::vector<POINT> m_points;
    HANDLE m_step;
    std::size_t m_ticks = 0;
    unsigned m_shown = 0;
};

std::vector<POINT> ParsePoints(const char* text) {
    std::vector<POINT> points;
    while (*text) {
        long x = 0, y = 0;
        int used = 0;
        if (std::sscanf(text, "%ld,%ld%n", &x, &y, &used) != 2)
            return {};
        points.push_back(POINT{x, y});
        text += used;
        if (*text == ';')
            ++text;
    }
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    HANDLE step = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--step") == 0) {
        step = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
        if (!step)
            return 0x103;
        argc -= 2;
        argv += 2;
    }
    std::vector<POINT> points = argc > 2 ? ParsePoints(argv[1]) : std::vector<POINT>();
    if (points.empty() || points.size() > 8) {
        std::fprintf(stderr, "usage: dropfiles [--step EVENT] X,Y[;X,Y...] FILE [FILE...] (at most 8 points)\n");
        return 0x100;
    }
    if (FAILED(OleInitialize(nullptr)))
        return 0x101;
    CFileData data(std::vector<std::string>(argv + 2, argv + argc));
    CPointerPath path(std::move(points), step);
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(&data, &path, DROPEFFECT_COPY, &effect);
    OleUninitialize();
    if (step)
        CloseHandle(step);
    if (result != DRAGDROP_S_DROP && result != DRAGDROP_S_CANCEL)
        return 0x102;
    if (step && result == DRAGDROP_S_CANCEL)
        return 0x104;  // not stepped on in time
    return int(path.Shown());
}
