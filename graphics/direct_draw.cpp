/*
 * Sets up the display device with its primary, back and margin surfaces, keeps extra off-screen
 * surfaces in a shared reference-counted cache, and copies each finished frame to the primary.
 * CreateDirectDraw has to succeed before anything can be presented. Drawing then goes to the
 * surface GetRenderSurface picks, and Present moves it to the screen through PresentFullScreen or,
 * in a window, straight through BlitToPrimary. The presenting paths share the window rectangle,
 * the 800x600 mode and the child window state, which decide whether the picture is stretched,
 * cropped or copied around a hole. Release undoes it all, surfaces first and the device last.
 */
#include "graphics/direct_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/error_box.h"
#include "core/resource_cache.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "graphics/display_settings.h"
#include "graphics/surface_resource.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"

using plat::HResult;
using plat::raster::Rect;

CDirectDraw* g_pDirectDraw = nullptr;
// May be null, so the surface functions test it first. Without it MakeSurface returns null and
// CreateSurface returns 0.
CResourceCache* g_pSurfaceCache = nullptr;

// Calls Lock at most kPresentAttempts times, repeating only while the surface is still being drawn
// to. Any other error, a lost surface included, ends the loop at once and returns false; out is
// meaningful only after true.
bool LockWaiting(plat::DrawDevice* device, plat::DrawSurface* surface, plat::LockInfo* out) {
    if (!device || !surface) return false;
    HResult hr;
    int attempts = 0;
    do {
        hr = device->Lock(surface, out);
    } while (hr == plat::dderr::kWasStillDrawing && ++attempts < CDirectDraw::kPresentAttempts);
    return hr == plat::kOk;
}

// Repeats the copy only for kWasStillDrawing, up to kPresentAttempts times, and adds the wait flag
// to the caller's flags. When the surface is lost the source is restored and that call's result is
// returned; the copy is not repeated.
HResult BlitWaiting(plat::DrawDevice* device, plat::DrawSurface* dest, const Rect& dr,
                    plat::DrawSurface* source, const Rect& sr, uint32_t flags) {
    HResult hr = plat::kOk;
    for (int attempt = 0; attempt < CDirectDraw::kPresentAttempts; ++attempt) {
        hr = device->Blt(dest, &dr, source, &sr, flags | plat::kBltWait);
        if (hr != plat::dderr::kWasStillDrawing) break;
    }
    if (hr == plat::dderr::kSurfaceLost) return device->Restore(source);
    return hr;
}

// Cuts a w by h picture at (x, y) to the screen and to its own surface, giving matching source and
// destination rectangles of equal size. With x = -10, w = 100 and surfW = 64 on an 800-wide
// screen, the source starts at 10 and the destination spans 0 to 90; the surface ends the source
// at 64, so the destination shrinks to 0 to 54.
bool ClipToScreen(int32_t x, int32_t y, int32_t w, int32_t h, int32_t surfW, int32_t surfH, Rect* dr,
                  Rect* sr) {
    const CDisplaySettings& settings = GetDisplaySettings();
    const int W = settings.screenWidth, H = settings.screenHeight;
    // Wholly off the screen: the output rectangles are left unwritten. A right edge at exactly 0
    // counts as off, since edges are exclusive.
    if (x >= W || y >= H || x + w < 1 || y + h < 1) return false;
    *sr = {x < 0 ? -x : 0, y < 0 ? -y : 0, 0, 0};
    *dr = {std::max(x, 0), std::max(y, 0), std::min(x + w, W), std::min(y + h, H)};
    sr->right = std::min(sr->left + dr->Width(), surfW);
    sr->bottom = std::min(sr->top + dr->Height(), surfH);
    // The source may have been shortened to the surface's edge, so the destination takes its size
    // again; otherwise the copy would scale.
    dr->right = dr->left + sr->Width();
    dr->bottom = dr->top + sr->Height();
    return !sr->Empty();
}

// Gives back uses until the cache reports none left, so the caller can remove and delete the entry
// whatever its count was. It neither removes nor deletes the entry itself.
void DropAllUses(CResourceCache* cache, CCachedResource* entry) {
    if (!cache || !entry) return;
    while (cache->ReleaseEntry(entry->GetId()) > 0) {
    }
}

// One settings object for the whole program, built on the first call and handed out by reference,
// so a change made through it is seen by every later reader.
CDisplaySettings& GetDisplaySettings() {
    static CDisplaySettings settings;
    return settings;
}

// The 800x600 window mode overrides the configured screen size. Before g_pDirectDraw is set, the
// settings alone decide.
FrameSize GetFrameSize() {
    if (g_pDirectDraw && g_pDirectDraw->m_window800x600) return {800, 600};
    const CDisplaySettings& screen = GetDisplaySettings();
    return {screen.screenWidth, screen.screenHeight};
}

namespace {

void Box(const char* text, const char* caption = "") {
    plat::MessageBox(text ? text : "", caption ? caption : "");
}

}  // namespace

// Searches the table in order and returns null for a code it does not list. kSurfaceLost and
// kWasStillDrawing are not listed, so they have no name here.
const char* DirectXErrorName(HResult code) {
    struct Entry {
        HResult code;
        const char* name;
    };
    static const Entry kTable[] = {
        {plat::kErrInvalidArg, "DDERR_INVALIDPARAMS"},
        {plat::kErrOutOfMemory, "DDERR_OUTOFMEMORY"},
        {plat::dderr::kIncompatiblePrimary, "DDERR_INCOMPATIBLEPRIMARY"},
        {plat::dderr::kInvalidCaps, "DDERR_INVALIDCAPS"},
        {plat::dderr::kInvalidObject, "DDERR_INVALIDOBJECT"},
        {plat::dderr::kInvalidPixelFormat, "DDERR_INVALIDPIXELFORMAT"},
        {plat::dderr::kNoAlphaHw, "DDERR_NOALPHAHW"},
        {plat::dderr::kNoCooperativeLevelSet, "DDERR_NOCOOPERATIVELEVELSET"},
        {plat::dderr::kNoExclusiveMode, "DDERR_NOEXCLUSIVEMODE"},
        {plat::dderr::kNoFlipHw, "DDERR_NOFLIPHW"},
        {plat::dderr::kNoZBufferHw, "DDERR_NOZBUFFERHW"},
        {plat::dderr::kNoOverlayHw, "DDERR_NOOVERLAYHW"},
        {plat::dderr::kOutOfVideoMemory, "DDERR_OUTOFVIDEOMEMORY"},
        {plat::dderr::kNoDirectDrawHw, "DDERR_NODIRECTDRAWHW"},
        {plat::dderr::kPrimarySurfaceAlreadyExists, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
        {plat::dderr::kNoMipmapHw, "DDERR_NOMIPMAPHW"},
        {plat::dderr::kUnsupportedMode, "DDERR_UNSUPPORTEDMODE"},
        {plat::dderr::kNoEmulation, "DDERR_NOEMULATION"},
    };
    for (const Entry& e : kTable)
        if (e.code == code) return e.name;
    return nullptr;
}

// Builds text such as "Blt [DDERR_INVALIDPARAMS]" from the prefix "Blt" and kErrInvalidArg. An
// unnamed code gives an empty string without the prefix, and text beyond the 512-byte buffer is
// cut off.
std::string SurfaceErrorText(HResult code, const char* prefix) {
    const char* name = DirectXErrorName(code);
    if (!name) return {};
    char text[512];
    std::snprintf(text, sizeof text, "%s [%s]", prefix ? prefix : "", name);
    return text;
}

// Tells the layouts apart by the red mask alone: 0x7C00 is bits 10 to 14, as in 5-5-5, and 0x001F
// puts red in the lowest five bits.
int32_t CDirectDraw::PixelKindOf(const plat::PixelFormatDesc& format) {
    switch (format.redMask) {
        case 0x7C00:
            return kPixel555;
        case 0x001F:
            return kPixel565RedLow;
        default:
            // 0xF800, and any layout we do not know, draw as 5-6-5.
            return kPixel565;
    }
}

CDirectDraw::CDirectDraw() = default;

// The global is cleared only when it points at this object, so destroying another instance leaves
// it alone.
CDirectDraw::~CDirectDraw() {
    Release();
    if (g_pDirectDraw == this) g_pDirectDraw = nullptr;
}

uint8_t CDirectDraw::ScanCodeToVirtualKey(uint8_t scanCode, uint8_t fallback) {
    return plat::ScanCodeToVirtualKey(scanCode, fallback);
}

// Makes a surface and registers it in the cache, or returns null with nothing left behind. The
// caller takes its own use with AcquireEntry, and the size is not added to m_surfaceBytes.
CSurfaceResource* CDirectDraw::MakeSurface(const plat::SurfaceDesc& desc) {
    auto* surface = new CSurfaceResource(this);
    if (!surface->CreateFromDesc(desc) || !g_pSurfaceCache || !g_pSurfaceCache->AddEntry(surface)) {
        // Creation or registration may have failed; the entry is taken out before the delete so
        // the cache cannot keep a pointer to a freed surface.
        if (g_pSurfaceCache) g_pSurfaceCache->RemoveEntryObject(surface);
        delete surface;
        return nullptr;
    }
    return surface;
}

// Builds everything in dependency order: drivers, device, cooperative level, display mode, then
// surfaces. The two unnamed parameters are ignored, and backSurfaces counts only in full screen.
// An error return leaves what was already made in the members, where Release frees it.
HResult CDirectDraw::CreateDirectDraw(void* mainWindow, int32_t, bool fullScreen, int32_t width,
                                      int32_t height, int32_t bits, int32_t backSurfaces, int32_t) {
    m_mainWindow = mainWindow;
    m_fullScreen = fullScreen;
    m_drivers = plat::DrawDevice::EnumerateDrivers();
    if (m_drivers.empty()) Box(GetTableText(3, 1));
    if (m_drivers.empty()) {
        Box(GetTableText(3, 2));
        return plat::kErrFail;
    }
    m_device = plat::DrawDevice::Create(m_drivers.front().guid);
    const CDisplaySettings& settings = GetDisplaySettings();
    // Compares the display's actual colour depth with the requested one and shows a message when
    // they differ. It uses m_device unchecked, so both branches test the device before calling it.
    auto bitTest = [&]() -> HResult {
        int reported = 0;
        m_device->GetDisplayMode(nullptr, nullptr, &reported);
        if (reported == bits) return plat::kOk;
        char text[600];
        std::snprintf(text, sizeof text, "%s [%d] %s", GetTableText(3, 4), bits, GetTableText(3, 5));
        Box(text, GetTableText(5, 0));
        return plat::kErrFail;
    };

    // The margin surface is 100 pixels larger each way, so an 800x600 screen gets 900x700. It is
    // optional: if it cannot be made, setup goes on and presenting skips the margin stretch.
    plat::SurfaceDesc margin;
    margin.flags = plat::kDescCaps | plat::kDescWidth | plat::kDescHeight;
    margin.caps = plat::kCapsOffscreenPlain | plat::kCapsVideoMemory;
    margin.width = width + 100;
    margin.height = height + 100;

    if (fullScreen) {
        if (!m_device) return plat::kErrFail;
        // DirectDraw requires a cooperative level before surfaces are created, and exclusive
        // full-screen access before the display mode is changed.
        HResult hr = m_device->SetCooperativeLevel(mainWindow, plat::kCoopExclusive | plat::kCoopFullScreen);
        if (hr != plat::kOk) return hr;
        hr = m_device->SetDisplayMode(width, height, bits, settings.refreshRate);
        // A monitor may refuse the configured refresh rate, so a second try passes 0, which leaves
        // the rate to the driver.
        if (hr != plat::kOk) hr = m_device->SetDisplayMode(width, height, bits, 0);
        if (hr != plat::kOk) {
            Box(GetTableText(3, 3), GetTableText(5, 0));
            return hr;
        }
        hr = bitTest();
        if (hr != plat::kOk) return hr;
        m_windowRect = {0, 0, width, height};
        plat::SurfaceDesc primary;
        primary.flags = plat::kDescCaps | plat::kDescBackBufferCount;
        primary.caps =
            plat::kCapsPrimarySurface | plat::kCapsFlip | plat::kCapsComplex | plat::kCapsVideoMemory;
        primary.backBufferCount = backSurfaces;
        m_pPrimary = MakeSurface(primary);
        if (!m_pPrimary) return plat::kErrFail;
        g_pSurfaceCache->AcquireEntry(m_pPrimary->GetId());
        m_pPrimary->SetBrightness(100.0f);
        // The back surface is not created separately: it comes attached to the primary's flip
        // chain and is only wrapped here. That is why Release detaches it before deleting the
        // wrapper.
        plat::SurfacePtr back;
        if (m_device->GetAttachedSurface(m_pPrimary->SurfacePtr(),
                                         plat::kCapsBackBuffer | plat::kCapsVideoMemory,
                                         &back) != plat::kOk) {
            return plat::kErrFail;
        }
        m_pBack = new CSurfaceResource(this);
        m_pBack->Wrap(back, uint32_t(m_pPrimary->GetSize()));
        if (!g_pSurfaceCache || !g_pSurfaceCache->AddEntry(m_pBack)) {
            if (g_pSurfaceCache) g_pSurfaceCache->RemoveEntryObject(m_pBack);
            delete m_pBack;
            // Cleared so that Release does not touch the deleted wrapper.
            m_pBack = nullptr;
            return plat::kErrFail;
        }
        g_pSurfaceCache->AcquireEntry(m_pBack->GetId());
        m_pMargin = MakeSurface(margin);
        if (m_pMargin) g_pSurfaceCache->AcquireEntry(m_pMargin->GetId());
    } else {
        if (!m_device) {
            Box(GetTableText(3, 6));
            return plat::kErrFail;
        }
        UpdateWindowRect(mainWindow);
        m_device->SetClientSize(width, height);
        m_windowRect = m_clientRect = {0, 0, width, height};
        HResult hr = m_device->SetCooperativeLevel(mainWindow, plat::kCoopNormal);
        if (hr != plat::kOk) {
            Box(GetTableText(3, 7));
            return hr;
        }
        hr = bitTest();
        if (hr != plat::kOk) return hr;
        // A windowed primary has no flip chain, so this branch makes no back surface and Present
        // relies on the Direct3D render target.
        plat::SurfaceDesc primary;
        primary.flags = plat::kDescCaps;
        primary.caps = plat::kCapsPrimarySurface;
        m_pPrimary = MakeSurface(primary);
        if (!m_pPrimary) {
            Box(GetTableText(3, 8));
            return plat::kErrFail;
        }
        g_pSurfaceCache->AcquireEntry(m_pPrimary->GetId());
        m_pPrimary->SetBrightness(100.0f);
        m_pMargin = MakeSurface(margin);
        if (m_pMargin) g_pSurfaceCache->AcquireEntry(m_pMargin->GetId());
        // Ties the primary's clipping to the main window, so blits to it stay inside that window.
        hr = m_device->SetClipWindow(m_pPrimary->SurfacePtr(), mainWindow);
        if (hr != plat::kOk) {
            Box(GetTableText(3, 10));
            return hr;
        }
    }
    // Both kinds are taken from the primary actually obtained, not from the requested bit depth.
    m_pixelKind = m_texturePixelKind = PixelKindOf(m_pPrimary->GetPixelFormat());
    return plat::kOk;
}

// Every pointer is nulled as it is freed, so the destructor can call this again after an explicit
// Release.
bool CDirectDraw::Release() {
    if (m_device && m_pPrimary) {
        // Brightness is put back while the primary still exists. The cooperative level is changed
        // only while the main window is alive, because the call needs its handle.
        m_pPrimary->SetBrightness(100.0f);
        if (m_fullScreen && GetDisplaySettings().windowAlive)
            m_device->SetCooperativeLevel(m_mainWindow, plat::kCoopNormal);
    }
    auto destroy = [&](CSurfaceResource*& s) {
        if (!s) return;
        if (g_pSurfaceCache) {
            DropAllUses(g_pSurfaceCache, s);
            g_pSurfaceCache->RemoveEntryObject(s);
        }
        delete s;
        s = nullptr;
    };
    destroy(m_pPrimary);
    if (m_pBack) {
        // The primary owned the back surface's pixels.
        m_pBack->DropSurface();
        destroy(m_pBack);
    }
    destroy(m_pMargin);
    m_drivers.clear();
    // Deletes whatever surfaces remain in the cache. The three members are already gone and nulled
    // by now; left in the cache, they would be deleted here with their pointers still set.
    DestroyAllSurfaces();
    m_device.reset();
    return true;
}

// Prefers the Direct3D render target when 3D is on and falls back to the back surface. The result
// can be null, as in a window without a render target.
CSurfaceResource* CDirectDraw::GetRenderSurface() {
    if (GetDisplaySettings().use3D && g_pDirect3D && g_pDirect3D->GetRenderTarget())
        return g_pDirect3D->GetRenderTarget();
    return m_pBack;
}

// Fills the whole surface with the low 16 bits of colour, so 0x0001F800 fills with 0xF800. It
// returns kOk in every case, even with no target or a failed fill; a lost surface is restored but
// not filled in this call.
HResult CDirectDraw::ClearRenderSurface(uint32_t colour) {
    CSurfaceResource* target = GetRenderSurface();
    if (!target || !m_device || !target->Surface()) return plat::kOk;
    for (int attempt = 0; attempt < kPresentAttempts; ++attempt) {
        HResult hr = m_device->Blt(target->Surface(), nullptr, nullptr, nullptr,
                                   plat::kBltColorFill | plat::kBltWait, uint16_t(colour));
        if (hr == plat::dderr::kWasStillDrawing) continue;
        if (hr == plat::dderr::kSurfaceLost) m_device->Restore(target->Surface());
        break;
    }
    return plat::kOk;
}

// Tests the primary only, and answers false when the device or primary does not exist.
bool CDirectDraw::IsSurfaceLost() {
    return m_device && m_pPrimary && m_device->IsLost(m_pPrimary->Surface()) == plat::dderr::kSurfaceLost;
}

HResult CDirectDraw::RestoreSurface() {
    if (!m_device || !m_pPrimary) return plat::kErrFail;
    return m_device->Restore(m_pPrimary->Surface());
}

// The window argument is ignored. Without a primary both rectangles keep their values;
// CreateDirectDraw calls this before making its primary and then sets them itself.
void CDirectDraw::UpdateWindowRect(void*) {
    // The primary surface is the main window's client area, so the window
    // rectangle in its coordinates starts at the origin.
    if (m_pPrimary) {
        m_clientRect = {0, 0, m_pPrimary->GetWidth(), m_pPrimary->GetHeight()};
        m_windowRect = m_clientRect;
    }
}

// Null hides the child window and keeps the last option; the option is read only when the hole is
// worked out.
void CDirectDraw::SetChildWindow(void* window, uint8_t option) {
    if (window) {
        m_childWindowShown = true;
        m_childWindow = window;
        m_childOption = option;
    } else {
        m_childWindowShown = false;
        m_childWindow = nullptr;
    }
}

// The area of the frame left uncovered for the child window. Option 0 is 610x420 in both layouts
// (705 - 95 by 463 - 43); other options are 800x600. Any screen width other than 800 uses the wide
// positions.
Rect CDirectDraw::ChildHole() const {
    const bool narrow = GetDisplaySettings().screenWidth == 800;
    if (m_childOption == 0) return narrow ? Rect{95, 43, 705, 463} : Rect{205, 120, 815, 540};
    return narrow ? Rect{0, 0, 800, 600} : Rect{100, 45, 900, 645};
}

// Copies the frame unscaled in four bands around the hole. For an 800x600 source and the hole {95,
// 43, 705, 463}, these are rows 0 to 43, the left strip 0 to 95, the right strip 705 to 800, and
// rows 463 to 600. A hole covering the whole source leaves four empty bands, so nothing is copied
// and the result is kOk.
HResult CDirectDraw::HoleCopy(CSurfaceResource* source) {
    const Rect hole = ChildHole();
    const int w = source->GetWidth(), h = source->GetHeight();
    const Rect bands[4] = {{0, 0, w, hole.top},
                           {0, hole.top, hole.left, hole.bottom},
                           {hole.right, hole.top, w, hole.bottom},
                           {0, hole.bottom, w, h}};
    HResult result = plat::kOk;
    for (const Rect& band : bands) {
        Rect src = plat::raster::Intersect(band, Rect{0, 0, w, h});
        if (src.Empty()) continue;
        Rect dst{src.left + m_windowRect.left, src.top + m_windowRect.top, src.right + m_windowRect.left,
                 src.bottom + m_windowRect.top};
        HResult hr = m_device->Blt(m_pPrimary->Surface(), &dst, source->Surface(), &src, plat::kBltWait);
        // A failed band does not stop the others; the last error is the one returned.
        if (hr != plat::kOk) result = hr;
    }
    return result;
}

// Scales the source to the whole primary in full screen, or to the window rectangle otherwise. The
// crop takes the top left 800x600 of a larger source. The child hole takes precedence and ignores
// the crop. The result comes back unhandled, because the callers decide on retries and restores.
HResult CDirectDraw::BlitToPrimary(CSurfaceResource* source, bool childHole, bool crop800) {
    if (childHole) return HoleCopy(source);
    Rect src{0, 0, source->GetWidth(), source->GetHeight()};
    if (crop800) src = {0, 0, 800, 600};
    Rect dst = m_fullScreen ? Rect{0, 0, m_pPrimary->GetWidth(), m_pPrimary->GetHeight()} : m_windowRect;
    return m_device->Blt(m_pPrimary->Surface(), &dst, source->Surface(), &src, plat::kBltWait);
}

// Scales the surface up to the margin's size and back down again, overwriting its own pixels. The
// margin must exist, and errors from both copies are ignored.
void CDirectDraw::StretchThroughMargin(CSurfaceResource* surface) {
    m_device->Blt(m_pMargin->Surface(), nullptr, surface->Surface(), nullptr, plat::kBltWait);
    m_device->Blt(surface->Surface(), nullptr, m_pMargin->Surface(), nullptr, plat::kBltWait);
}

// True only in 800x600 mode when the destination differs from the picture's size, meaning the
// picture is scaled on its way out. On false the outputs are left untouched.
bool CDirectDraw::StretchedPictureWindow(int32_t* width, int32_t* height) const {
    if (!m_window800x600 || !m_pPrimary) return false;
    // Where BlitToPrimary puts the picture.
    const Rect dst =
        m_fullScreen ? Rect{0, 0, m_pPrimary->GetWidth(), m_pPrimary->GetHeight()} : m_windowRect;
    const int32_t w = dst.right - dst.left, h = dst.bottom - dst.top;
    if (w <= 0 || h <= 0 || (w == kPictureWidth && h == kPictureHeight)) return false;
    *width = w;
    *height = h;
    return true;
}

// Presents through the back surface or directly from the render target. A lost back or margin
// surface is restored and that result returned, with nothing shown in this call.
HResult CDirectDraw::PresentFullScreen(bool useBackSurface) {
    const CDisplaySettings& settings = GetDisplaySettings();
    CSurfaceResource* target = settings.use3D && g_pDirect3D ? g_pDirect3D->GetRenderTarget() : nullptr;
    const bool stretch = settings.frameStretch && m_pMargin;
    HResult hr = plat::kOk;
    for (int attempt = 0; attempt < kPresentAttempts; ++attempt) {
        // The back path never crops, so in 800x600 mode a render target of another width has to
        // take the direct path, which does.
        const bool backPath =
            useBackSurface && m_pBack && !(m_window800x600 && target && target->GetWidth() != 800);
        if (backPath) {
            if (target) {
                // Each attempt copies the render target over again, so a retry starts from a fresh
                // frame rather than one already stretched.
                hr = m_device->BltFast(m_pBack->Surface(), 0, 0, target->Surface(), nullptr,
                                       plat::kBltFastWait);
                if (hr == plat::dderr::kSurfaceLost) return m_device->Restore(m_pBack->Surface());
            }
            if (stretch) {
                if (m_device->IsLost(m_pMargin->Surface()) == plat::dderr::kSurfaceLost)
                    return m_device->Restore(m_pMargin->Surface());
                StretchThroughMargin(m_pBack);
            }
            hr = BlitToPrimary(m_pBack, m_childWindowShown, false);
        } else {
            CSurfaceResource* source = target ? target : m_pBack;
            if (!source) return plat::kErrFail;
            if (stretch && !m_window800x600) StretchThroughMargin(source);
            const bool crop = m_window800x600 && (source->GetWidth() != 800 || source->GetHeight() != 600);
            hr = BlitToPrimary(source, false, crop);
        }
        if (hr == plat::kOk) return plat::kOk;
        if (hr == plat::dderr::kSurfaceLost) {
            m_device->Restore(m_pPrimary->Surface());
            // The primary is restored, but the lost code is still returned: this frame did not
            // reach the screen.
            return hr;
        }
        // The back path retries only while drawing is still in progress; the direct path retries
        // after any other error too.
        if (backPath && hr != plat::dderr::kWasStillDrawing) return hr;
    }
    // The blit kept failing: this frame is skipped.
    return hr;
}

// The entry point for showing a frame. The useBackSurface choice matters only in full screen; in a
// window the Direct3D target is used first, whatever the use3D setting, then the back surface.
HResult CDirectDraw::Present(bool useBackSurface) {
    if (!m_device || !m_pPrimary) return plat::kErrFail;
    const CDisplaySettings& settings = GetDisplaySettings();
    if (m_childWindowShown) {
        // The hole copy cannot scale or crop, so in these modes nothing is drawn while the child
        // window is up, and that counts as success.
        if (settings.frameStretch || m_window800x600) return plat::kOk;
        // In full screen only the back path copies around the child window's hole; the direct path
        // would draw over it.
        useBackSurface = true;
    }
    if (m_fullScreen) return PresentFullScreen(useBackSurface);

    CSurfaceResource* target = g_pDirect3D ? g_pDirect3D->GetRenderTarget() : nullptr;
    if (!target) target = m_pBack;
    if (!target) return plat::kErrFail;
    const bool crop = m_window800x600 && (target->GetWidth() != 800 || target->GetHeight() != 600);
    HResult hr = plat::kOk;
    for (int attempt = 0; attempt < kPresentAttempts; ++attempt) {
        hr = BlitToPrimary(target, m_childWindowShown && !crop, crop);
        if (hr == plat::kOk) return plat::kOk;
        if (hr == plat::dderr::kSurfaceLost) {
            m_device->Restore(m_pPrimary->Surface());
            return hr;
        }
    }
    return hr;
}

// Returns the cache id of a new off-screen surface, or 0 on failure. Its size is added to
// m_surfaceBytes, the running total that DestroySurface reduces.
uint32_t CDirectDraw::CreateSurface(int32_t width, int32_t height, uint32_t caps) {
    auto* surface = new CSurfaceResource(this);
    if (!surface->CreateOffscreen(width, height, caps) || !g_pSurfaceCache) {
        // Nothing was made: no entry, no id.
        delete surface;
        return 0;
    }
    g_pSurfaceCache->AddEntry(surface);
    m_surfaceBytes += uint32_t(surface->GetSize());
    return surface->GetId();
}

// The cast is unchecked, so this cache must hold nothing but CSurfaceResource entries.
CSurfaceResource* CDirectDraw::GetSurface(uint32_t id) {
    if (!g_pSurfaceCache) return nullptr;
    return static_cast<CSurfaceResource*>(g_pSurfaceCache->GetEntry(id));
}

// Gives back one use and destroys the surface when none are left. With two uses, the first call
// returns false and keeps it, and the second deletes it and returns true. False also means an
// unknown id.
bool CDirectDraw::ReleaseSurface(uint32_t id) {
    if (!g_pSurfaceCache) return false;
    auto* surface = static_cast<CSurfaceResource*>(g_pSurfaceCache->FindChild(id));
    if (!surface) return false;
    if (g_pSurfaceCache->ReleaseEntry(id) > 0) return false;
    g_pSurfaceCache->RemoveEntry(id);
    delete surface;
    return true;
}

// Destroys the surface however many uses remain, so pointers still held to it become invalid.
bool CDirectDraw::DestroySurface(uint32_t id) {
    if (!g_pSurfaceCache) return false;
    auto* surface = static_cast<CSurfaceResource*>(g_pSurfaceCache->FindChild(id));
    if (!surface) return false;
    // Read before the delete, since the total is adjusted after the surface is gone.
    const uint32_t size = uint32_t(surface->GetSize());
    DropAllUses(g_pSurfaceCache, surface);
    g_pSurfaceCache->RemoveEntry(id);
    delete surface;
    // Stops at zero: taking 1200 from a total of 1000 would otherwise wrap around to a huge
    // unsigned value.
    m_surfaceBytes = m_surfaceBytes > size ? m_surfaceBytes - size : 0;
    return true;
}

void CDirectDraw::DestroyAllSurfaces() {
    if (!g_pSurfaceCache) return;
    // The pointers are gathered first because removing an entry changes the list being walked.
    std::vector<CSurfaceResource*> all;
    auto& children = g_pSurfaceCache->Children();
    for (auto* n = children.First(); n != children.End(); n = n->m_pNext)
        all.push_back(static_cast<CSurfaceResource*>(n->m_pData));
    for (CSurfaceResource* surface : all) {
        DropAllUses(g_pSurfaceCache, surface);
        g_pSurfaceCache->RemoveEntryObject(surface);
        delete surface;
    }
    m_surfaceBytes = 0;
}
