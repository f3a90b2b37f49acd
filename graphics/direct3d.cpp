/*
 * Owns the 3D device with its render target, z-buffer and second surface, and sends vertex draws
 * and textures to it. CreateD3DDevice builds these in order and ends by setting transforms and
 * render states; ResetDevice drops them and goes the same way again. Single-texture draws meet in
 * DrawIndexed, which binds the current target and either submits the draw to the frame account
 * under a key, for RunDraw to carry out, or draws at once. Textures live in g_pTextureCache under
 * ids and are counted by use. The screen and world conversions share the view size from
 * SetupTransforms and the half-pixel offset.
 */
#include "graphics/direct3d.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "core/error_box.h"
#include "core/resource_cache.h"
#include "data/data_table.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/surface_resource.h"
#include "graphics/texture_resource.h"
#include "platform/message_box.h"
#include "platform/paths.h"

using plat::HResult;
namespace rs = plat::raster;

// Set at the start of CreateD3DDevice, even if that fails later, and cleared by the destructor of
// the object it points to.
CDirect3D* g_pDirect3D = nullptr;
// The functions here cast its entries to CTextureResource without a test, so nothing of another
// type may be added to it.
CResourceCache* g_pTextureCache = nullptr;

namespace {

// A plain byte copy, so both matrix types must keep their elements in the same order and size.
rs::Matrix4 ToMatrix4(const Matrix& m) {
    rs::Matrix4 r;
    std::memcpy(r.m, m.m, sizeof r.m);
    return r;
}

// Texture address values: 1 wrap, 2 mirror, 3 clamp, 4 border.
rs::TextureAddress ToAddress(uint32_t mode) {
    switch (mode) {
        case 2:
            return rs::TextureAddress::kMirror;
        case 3:
            return rs::TextureAddress::kClamp;
        case 4:
            return rs::TextureAddress::kBorder;
        // Takes in 1 and also 0 or any unknown value, so a bad mode falls back to wrapping.
        default:
            return rs::TextureAddress::kWrap;
    }
}

bool SameMasks(const plat::PixelFormatDesc& f, uint32_t r, uint32_t g, uint32_t b) {
    return f.redMask == r && f.greenMask == g && f.blueMask == b;
}

// The texture format search of the device: true with the format copied when one fits the code.
bool FindTextureFormat(const std::vector<plat::PixelFormatDesc>& formats, int32_t code,
                       plat::PixelFormatDesc* out) {
    // The first format that fits wins, so the device's order of listing decides between equal
    // ones.
    for (const plat::PixelFormatDesc& f : formats) {
        if (f.flags & (plat::kPfLuminance | plat::kPfBumpLuminance | plat::kPfBumpDuDv)) continue;
        if (f.flags & plat::kPfFourCC) continue;
        bool ok = false;
        const bool plainRgb = (f.flags & plat::kPfRgb) && !(f.flags & (plat::kPfPalette8 | plat::kPfZBuffer));
        if (code == kTexX1R5G5B5) ok = plainRgb && SameMasks(f, 0x7C00, 0x03E0, 0x001F);
        if (code == kTexR5G6B5) ok = plainRgb && SameMasks(f, 0xF800, 0x07E0, 0x001F);
        // For this code the alpha mask and the 16 bits checked below settle the match; the colour
        // masks are not compared.
        if (code == kTexA4R4G4B4) ok = (f.flags & plat::kPfAlphaPixels) && f.alphaMask == 0xF000;
        if (ok && f.bitCount == 16) {
            *out = f;
            return true;
        }
    }
    return false;
}

}  // namespace

// A missing table or a row out of range reads as 0. The value is cut to its low byte, so 257 reads
// as 1.
uint8_t GetTableEntryByte(CDataTable* table, uint8_t column, int32_t row) {
    if (!table || row < 0 || row >= table->GetRowCount()) return 0;
    return uint8_t(table->GetInt(column, row));
}

CDirect3D::CDirect3D() = default;

CDirect3D::~CDirect3D() {
    Release();
    m_addressModes.clear();
    if (g_pDirect3D == this) g_pDirect3D = nullptr;
}

// Any other code gets the 4-4-4-4 format, the one a successful CreateD3DDevice is sure to have
// found. The other two are filled only if their bit in m_formatFlags is set.
const plat::PixelFormatDesc& CDirect3D::GetTextureFormat(int32_t code) const {
    if (code == kTexX1R5G5B5) return m_format555;
    if (code == kTexR5G6B5) return m_format565;
    return m_format4444;
}

// On failure it returns at once and leaves what it has made in the members; ResetDevice or Release
// clears that up.
HResult CDirect3D::CreateD3DDevice(plat::Device3DKind kind) {
    g_pDirect3D = this;
    CDirectDraw* display = g_pDirectDraw;
    if (!display || !display->Device()) return plat::kErrFail;
    plat::DrawDevice* dd = display->Device();
    const CDisplaySettings& settings = GetDisplaySettings();
    const int W = settings.screenWidth, H = settings.screenHeight;
    // Reads the display's depth afresh on each call. It is asked again after the surfaces are
    // made, so a mode that changed in the meantime stops the setup.
    auto depthTest = [&]() {
        int bits = 0;
        dd->GetDisplayMode(nullptr, nullptr, &bits);
        return bits >= settings.colorDepth;
    };
    if (!depthTest()) return plat::dderr::kInvalidMode;

    m_renderTargetId = display->CreateSurface(
        W, H, plat::kCapsOffscreenPlain | plat::kCaps3DDevice | plat::kCapsVideoMemory);
    m_pRenderTarget = m_renderTargetId ? display->GetSurface(m_renderTargetId) : nullptr;
    if (!m_pRenderTarget) return plat::kErrFail;
    // Nothing would restore a discarded render target or z-buffer: the cache keeps them.
    if (g_pSurfaceCache) g_pSurfaceCache->AcquireEntry(m_renderTargetId);

    HResult hr;
    std::vector<plat::PixelFormatDesc> zFormats = dd->EnumZBufferFormats(kind, &hr);
    // When the wanted kind cannot list its z-buffer formats, those of the software RGB device are
    // used.
    if (hr != plat::kOk) zFormats = dd->EnumZBufferFormats(plat::Device3DKind::kRgb, &hr);
    // The flags must equal kPfZBuffer exactly, so a format with any further flag is passed over.
    auto z = std::find_if(zFormats.begin(), zFormats.end(),
                          [](const plat::PixelFormatDesc& f) { return f.flags == plat::kPfZBuffer; });
    if (z == zFormats.end() || z->size != 32) return plat::kErrFail;
    // Hardware devices get their z-buffer in video memory, the others in system memory.
    const bool hal = kind == plat::Device3DKind::kHal || kind == plat::Device3DKind::kTnlHal;
    m_zBufferId = display->CreateSurface(
        W, H,
        hal ? (plat::kCapsZBuffer | plat::kCapsVideoMemory) : (plat::kCapsZBuffer | plat::kCapsSystemMemory));
    // Going on without a z-buffer is allowed: m_pZBuffer stays null and BindTargets then binds no
    // depth buffer.
    m_pZBuffer = m_zBufferId ? display->GetSurface(m_zBufferId) : nullptr;
    if (m_pZBuffer && g_pSurfaceCache) g_pSurfaceCache->AcquireEntry(m_zBufferId);
    if (!depthTest()) return plat::dderr::kInvalidMode;
    if (m_pZBuffer) {
        hr = dd->AddAttachedSurface(m_pRenderTarget->SurfacePtr(), m_pZBuffer->SurfacePtr());
        if (hr != plat::kOk) return hr;
    }
    hr = dd->CreateDevice3D(kind, m_pRenderTarget->SurfacePtr(), &m_device);
    // If the wanted device cannot be made, the RGB one is tried on the same target before giving
    // up.
    if (hr != plat::kOk)
        hr = dd->CreateDevice3D(plat::Device3DKind::kRgb, m_pRenderTarget->SurfacePtr(), &m_device);
    if (hr != plat::kOk) return hr;
    m_device->SetViewport({0, 0, W, H, 0.0f, 1.0f});
    m_caps = dd->Caps3D();
    m_formatFlags = 0;

    const std::vector<plat::PixelFormatDesc> formats = dd->EnumTextureFormats();
    // 4-4-4-4 is required, because the white texture and the display's texture pixel kind set
    // below use it. The two opaque formats are optional and only noted in the flags.
    if (!FindTextureFormat(formats, kTexA4R4G4B4, &m_format4444)) {
        plat::MessageBox(GetTableText(2, 7), GetTableText(2, 8));
        return plat::kErrFail;
    }
    m_formatFlags |= kHasA4R4G4B4;
    if (FindTextureFormat(formats, kTexR5G6B5, &m_format565)) m_formatFlags |= kHasR5G6B5;
    if (FindTextureFormat(formats, kTexX1R5G5B5, &m_format555)) m_formatFlags |= kHasX1R5G5B5;
    display->SetTexturePixelKind(kPixel4444);

    m_secondSurfaceId = display->CreateSurface(W, H, plat::kCapsOffscreenPlain | plat::kCapsVideoMemory);
    m_pSecondSurface = m_secondSurfaceId ? display->GetSurface(m_secondSurfaceId) : nullptr;
    if (!m_pSecondSurface) return plat::kErrFail;
    if (g_pSurfaceCache) g_pSurfaceCache->AcquireEntry(m_secondSurfaceId);

    // These come last because SetupTransforms and InitRenderStates write device state only when
    // there is a device.
    MakeWhiteTexture();
    SetupTransforms();
    InitRenderStates();
    return plat::kOk;
}

void CDirect3D::MakeWhiteTexture() {
    // An existing texture is kept, so ResetDevice deletes the old one first to get a new one.
    if (m_pWhiteTexture) return;
    auto* texture = new CTextureResource();
    // Not put into the cache: m_pWhiteTexture owns it, and ReleaseAllTextures does not reach it.
    if (!texture->CreateSurface(0, 64, 64, kTexA4R4G4B4)) {
        delete texture;
        return;
    }
    // Sixteen set bits are opaque white in 4-4-4-4, so modulating with it leaves the vertex colour
    // as it is. FillRect relies on that.
    texture->Fill(0xFFFF);
    m_pWhiteTexture = texture;
}

void CDirect3D::ReleaseSurfaces() {
    // Must come first: while a texture is the target, m_pRenderTarget points to the wrapper, not
    // to the surface made here.
    EndRenderToTexture();
    CDirectDraw* display = g_pDirectDraw;
    if (display) {
        // Each was acquired once after it was made: that use and the creation's own.
        for (uint32_t id : {m_renderTargetId, m_secondSurfaceId, m_zBufferId}) {
            if (!id) continue;
            if (g_pSurfaceCache) g_pSurfaceCache->ReleaseEntry(id);
            display->ReleaseSurface(id);
        }
    }
    // Cleared even when the display is gone, so a second call finds nothing left to release.
    m_renderTargetId = m_secondSurfaceId = m_zBufferId = 0;
    m_pRenderTarget = m_pSecondSurface = m_pZBuffer = nullptr;
}

// Cached textures are left alone; only the device, its surfaces and the white texture are made
// anew. The hardware device is asked for each time.
bool CDirect3D::ResetDevice() {
    ReleaseSurfaces();
    m_device.reset();
    // The stages hold bare pointers to the pixels these references keep alive, so the device goes
    // first.
    for (plat::SurfacePtr& bound : m_boundTextures) bound.reset();
    delete m_pWhiteTexture;
    m_pWhiteTexture = nullptr;
    // 255 is no blend mode, so the remembered mode matches none and InitRenderStates sets it
    // afresh.
    m_blendMode = 255;
    const HResult hr = CreateD3DDevice(plat::Device3DKind::kHal);
    if (hr != plat::kOk) {
        // Nothing half-made stays in use: the frame end draws nothing until a reset succeeds.
        ReleaseSurfaces();
        m_device.reset();
        return false;
    }
    return true;
}

// Deletes every texture in the cache, so ids and pointers handed out before are dead afterwards.
bool CDirect3D::Release() {
    ReleaseAllTextures();
    ReleaseSurfaces();
    delete m_pWhiteTexture;
    m_pWhiteTexture = nullptr;
    m_device.reset();
    for (plat::SurfacePtr& bound : m_boundTextures) bound.reset();
    return true;
}

void CDirect3D::SetupTransforms() {
    const CDisplaySettings& settings = GetDisplaySettings();
    Matrix world, view, projection;
    SetIdentityMatrix(&world);
    SetViewMatrix(&view, Vec3{0.0f, 0.0f, -10.0f}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    // Half the screen in world units, 0.00625 a pixel. A width of 800 gives 5, so the view is 10
    // units wide, and at any screen size one unit covers 80 pixels.
    const double halfW = settings.screenWidth * 0.00125 * 5.0, halfH = settings.screenHeight * 0.00125 * 5.0;
    m_viewWidth = float(2.0 * halfW);
    m_viewHeight = float(2.0 * halfH);
    MatrixOrthoOffCenter(&projection, float(-halfW), float(halfW), float(-halfH), float(halfH), 1.0f, -90.0f);
    // The view size is stored before this test, so the coordinate conversions work without a
    // device.
    if (!m_device) return;
    m_device->SetTransform(rs::TransformKind::kWorld, ToMatrix4(world));
    m_device->SetTransform(rs::TransformKind::kView, ToMatrix4(view));
    m_device->SetTransform(rs::TransformKind::kProjection, ToMatrix4(projection));
}

void CDirect3D::SetWorldTransform(const Matrix& m) {
    if (m_device) m_device->SetTransform(rs::TransformKind::kWorld, ToMatrix4(m));
}

void CDirect3D::InitRenderStates() {
    if (m_device) {
        rs::RenderState& st = m_device->State();
        st.colorKey = true;
        st.alphaBlend = true;
        st.srcBlend = rs::BlendFactor::kSrcAlpha;
        st.destBlend = rs::BlendFactor::kInvSrcAlpha;
        st.alphaTest = true;
        st.alphaFunc = rs::CompareFunc::kGreaterEqual;
        // With the greater-or-equal test, pixels whose alpha is below 8 are not written at all.
        st.alphaRef = 8;
        st.specular = true;
        st.cull = rs::CullMode::kCounterClockwise;
        SetStageModulate(0);
        rs::StageState& s0 = m_device->Stage(0);
        rs::StageState& s1 = m_device->Stage(1);
        s0.texCoordIndex = 0;
        s1.texCoordIndex = 1;
        s0.addressU = s0.addressV = rs::TextureAddress::kWrap;
        s1.addressU = rs::TextureAddress::kWrap;
        s1.addressV = rs::TextureAddress::kClamp;
        // Stage 1 starts switched off, so ordinary draws use one texture until it is given an
        // operation.
        s1.colorOp = rs::TextureOp::kDisable;
        // Depth testing is off by default. DrawIndexed depends on this to submit draws to the
        // frame account, since it keeps depth-tested ones out.
        st.zEnable = false;
        st.zWrite = true;
    }
    // Brings the remembered mode in line with the factors set above, and does so without a device
    // too.
    if (m_blendMode != 0) {
        m_blendMode = 0;
        if (m_device) {
            m_device->State().srcBlend = rs::BlendFactor::kSrcAlpha;
            m_device->State().destBlend = rs::BlendFactor::kInvSrcAlpha;
        }
    }
    if (m_device) {
        for (int i = 0; i < 2; ++i) {
            m_device->Stage(i).magFilter = rs::TextureFilter::kPoint;
            m_device->Stage(i).minFilter = rs::TextureFilter::kPoint;
        }
    }
    // Half a pixel, added or taken away by the screen and world conversions.
    m_texelOffsetX = m_texelOffsetY = 0.5f;
}

// Does nothing when the mode is already set, so code that writes the blend factors directly must
// update m_blendMode as well, as FillRect does.
void CDirect3D::SetBlendMode(uint8_t mode) {
    if (mode == m_blendMode) return;
    m_blendMode = mode;
    // A mode above 4 is remembered but leaves the device's factors as they were.
    if (!m_device || mode > 4) return;
    struct Pair {
        rs::BlendFactor src, dst;
    };
    // Indexed by mode, so the order is fixed. 0 is ordinary alpha blending and must stay the pair
    // that InitRenderStates and FillRect write; 1 and 3 add to the target, with and without
    // scaling by the source alpha.
    static const Pair kModes[5] = {
        {rs::BlendFactor::kSrcAlpha, rs::BlendFactor::kInvSrcAlpha},
        {rs::BlendFactor::kSrcAlpha, rs::BlendFactor::kOne},
        {rs::BlendFactor::kSrcAlpha, rs::BlendFactor::kDestColor},
        {rs::BlendFactor::kOne, rs::BlendFactor::kOne},
        {rs::BlendFactor::kBothSrcAlpha, rs::BlendFactor::kBothSrcAlpha},
    };
    m_device->State().srcBlend = kModes[mode].src;
    m_device->State().destBlend = kModes[mode].dst;
}

// Only stage 0 changes its filter; stage 1 stays on point sampling either way.
void CDirect3D::SetTextureFilter(bool on) {
    if (m_device) {
        const rs::TextureFilter f = on ? rs::TextureFilter::kLinear : rs::TextureFilter::kPoint;
        m_device->Stage(0).magFilter = m_device->Stage(0).minFilter = f;
        m_device->Stage(1).magFilter = m_device->Stage(1).minFilter = rs::TextureFilter::kPoint;
    }
    m_texelOffsetX = m_texelOffsetY = 0.5f;
}

void CDirect3D::SetStageModulate(int stage) {
    if (!m_device) return;
    rs::StageState& s = m_device->Stage(stage);
    // Stage 0 multiplies its texture by the vertex colour, a later stage by the result of the one
    // before it.
    const rs::TextureArg second = stage == 0 ? rs::TextureArg::kDiffuse : rs::TextureArg::kCurrent;
    s.colorOp = s.alphaOp = rs::TextureOp::kModulate;
    s.colorArg1 = s.alphaArg1 = rs::TextureArg::kTexture;
    s.colorArg2 = s.alphaArg2 = second;
}

void CDirect3D::DisableStage(int stage) {
    if (m_device) m_device->Stage(stage).colorOp = rs::TextureOp::kDisable;
}

void CDirect3D::SetGrayscaleStages() {
    // Without the dot product the stages keep their setup and the picture is drawn in colour.
    if (!m_device || !(m_caps.textureOpCaps & plat::kTexOpCapsDotProduct3)) return;
    rs::StageState& s0 = m_device->Stage(0);
    rs::StageState& s1 = m_device->Stage(1);
    // Stage 0 adds texture and vertex colour less one half, and stage 1 reduces that sum to one
    // grey value with the dot product. SetStageModulate(0) and DisableStage(1) bring back ordinary
    // drawing.
    s0.colorOp = rs::TextureOp::kAddSigned;
    s0.colorArg1 = rs::TextureArg::kTexture;
    s0.colorArg2 = rs::TextureArg::kDiffuse;
    s0.alphaOp = rs::TextureOp::kModulate;
    s0.alphaArg1 = rs::TextureArg::kTexture;
    s0.alphaArg2 = rs::TextureArg::kDiffuse;
    s1.colorOp = rs::TextureOp::kDotProduct3;
    s1.colorArg1 = rs::TextureArg::kCurrent;
    s1.colorArg2 = rs::TextureArg::kTextureFactor;
    // Passes on the alpha from stage 0, so transparency survives the grey step.
    s1.alphaOp = rs::TextureOp::kSelectArg1;
    s1.alphaArg1 = rs::TextureArg::kCurrent;
    // The dot product weighs the colour channels against the bytes of this factor, so they set how
    // much each counts towards the grey.
    m_device->State().textureFactor = 0xFFA5CA8D;
}

double CDirect3D::ScreenToWorldX(int32_t x) const {
    const double W = GetDisplaySettings().screenWidth, vw = m_viewWidth;
    // For a width of 800 and a view of 10 units, pixel 400 gives 399.5 / 80 - 5 = -0.00625.
    // WorldToScreenX undoes this with the same offset, so both must change together.
    return (x - double(m_texelOffsetX)) / (W / vw) - vw * 0.5;
}

double CDirect3D::ScreenToWorldY(int32_t y) const {
    const double H = GetDisplaySettings().screenHeight, vh = m_viewHeight;
    // World y grows upwards and screen y downwards, hence the subtraction from the top edge at vh
    // / 2.
    return vh * 0.5 - (y - double(m_texelOffsetY)) / (H / vh);
}

// World positions are 32-bit floats, which may land a hair below the pixel
// they came from; a thousandth of a pixel is allowed for that before truncating.
constexpr double kWorldSnap = 1e-3;

namespace {

// The pixel a world position lands on, truncated. One far off the screen is
// held at 2^29 pixels either way, where the difference of two is still an
// integer; one that is no number lands on 0.
int32_t ToPixel(double v) {
    constexpr double kFarPixel = double(1 << 29);
    // Only a NaN differs from itself. It has to be caught here, as clamping would not remove it
    // and converting it to an integer is undefined.
    if (!(v == v)) return 0;
    // The allowance points away from zero: 399.9996 becomes 400.0006 and lands on 400, while 399.5
    // still lands on 399. Clamping comes before the cast, which is undefined for values outside
    // int32_t.
    return int32_t(std::clamp(v + (v >= 0 ? kWorldSnap : -kWorldSnap), -kFarPixel, kFarPixel));
}

}  // namespace

int32_t CDirect3D::WorldToScreenX(float x) const {
    const double W = GetDisplaySettings().screenWidth, vw = m_viewWidth;
    // Inverse of ScreenToWorldX: -0.00625 in the same 800-pixel view gives 80 * 4.99375 + 0.5 =
    // 400.
    return ToPixel(W / vw * (vw * 0.5 + x) + m_texelOffsetX);
}

int32_t CDirect3D::WorldToScreenY(float y) const {
    const double H = GetDisplaySettings().screenHeight, vh = m_viewHeight;
    return ToPixel(m_texelOffsetY - (y - vh * 0.5) * (H / vh));
}

// A null texture unbinds the stage. Unless addressModes is set, the stage keeps the address modes
// of whatever was set before.
void CDirect3D::SetTexture(int stage, CTextureResource* texture, bool addressModes) {
    if (!m_device) return;
    rs::StageState& s = m_device->Stage(stage);
    // The stage holds its texture's pixels until another is set, even when the
    // texture itself is released meanwhile.
    plat::SurfacePtr& bound = m_boundTextures[stage & 1];
    // Tile after tile sets the same texture: the reference it holds already
    // is not taken again (a count up and down for nothing).
    plat::DrawSurface* const surface = texture ? texture->SurfacePtr().get() : nullptr;
    if (bound.get() != surface) bound = texture ? texture->SurfacePtr() : nullptr;
    // A bare pointer into the surface that bound holds, so the two must be changed together.
    s.texture = bound ? &bound->Pixels() : nullptr;
    if (texture && addressModes) {
        s.addressU = ToAddress(texture->m_addressU);
        s.addressV = ToAddress(texture->m_addressV);
    }
}

// Called before each draw or depth clear, because the current target may have changed since the
// last one. False means there is nothing to draw on.
bool CDirect3D::BindTargets() {
    if (!m_device || !m_pRenderTarget || !m_pRenderTarget->Surface()) return false;
    m_device->SetRenderTarget(&m_pRenderTarget->Surface()->Pixels());
    m_device->SetDepthBuffer(m_pZBuffer && m_pZBuffer->Surface() ? &m_pZBuffer->Surface()->Pixels()
                                                                 : nullptr);
    return true;
}

namespace {

// What a replayed draw changes on the device, put back after it.
struct DeviceState {
    rs::Viewport viewport;
    rs::Matrix4 transforms[3];
    rs::RenderState state;
    rs::StageState stages[rs::Device3D::kMaxStages];
    rs::Surface* target;

    // Takes a full copy of the viewport, the three transforms, the render state and the stages.
    // The target is kept as a pointer only, so it must outlive this object.
    explicit DeviceState(const rs::Device3D& device)
        : viewport(device.GetViewport()), state(device.State()), target(device.RenderTarget()) {
        for (int k = 0; k < 3; ++k) transforms[k] = device.GetTransform(rs::TransformKind(k));
        for (int i = 0; i < rs::Device3D::kMaxStages; ++i) stages[i] = device.Stage(i);
    }
    void PutBack(rs::Device3D& device) const {
        device.SetViewport(viewport);
        for (int k = 0; k < 3; ++k) device.SetTransform(rs::TransformKind(k), transforms[k]);
        device.State() = state;
        for (int i = 0; i < rs::Device3D::kMaxStages; ++i) device.Stage(i) = stages[i];
        device.SetRenderTarget(target);
    }
};

// A lit-vertex draw onto the frame's target. Its key: the set of pictures in
// use, then the draw's own key (CDrawPictures::AppendKey). The op's slot is the
// number of the picture it took in its phase, -1 for none.
int RunDraw(plat::FrameAccount::Op& op, const uint8_t* key, plat::FrameAccount::Mode mode,
            rs::Surface& target) {
    using Mode = plat::FrameAccount::Mode;
    // The context is the CDirect3D that DrawIndexed passed to Submit.
    auto* d3d = static_cast<CDirect3D*>(op.context);
    rs::Device3D* device = d3d->Device();
    CDrawPictures* pictures;
    // The key begins with the bytes of the pointer, as DrawIndexed wrote them. They are copied out
    // because a byte buffer promises no alignment for it.
    std::memcpy(static_cast<void*>(&pictures), key, sizeof pictures);
    key += sizeof pictures;
    // The draw is not carried out, but the picture it took still counts: with slot 3 the set moves
    // on to 4, so the draws after it find their own pictures.
    if (mode == Mode::kSkip) {
        if (pictures && op.slot >= 0) pictures->SkipTo(size_t(op.slot) + 1);
        return op.result;
    }
    if (!device) return 0;
    if (mode == Mode::kRun) {
        // Under the device's state as it stands, which the key was made from.
        const CDrawPictures::KeyedDraw d = CDrawPictures::ReadKey(key);
        if (!pictures) return device->DrawIndexed(d.vertices, d.count, d.indices, d.indexCount);
        const size_t before = pictures->Next();
        const int drawn = pictures->Draw(*device, d.vertices, d.count, d.indices, d.indexCount, key,
                                         op.size - sizeof pictures);
        // Next moves on only if the draw took a picture: going from 5 to 6 records slot 5.
        // Skipping and replaying depend on this number.
        op.slot = pictures->Next() > before ? int(before) : -1;
        return drawn;
    }
    // In the remaining modes the device may be set up for something else by now, so the draw's own
    // state is applied from the key and the present one put back afterwards.
    const DeviceState saved(*device);
    const CDrawPictures::KeyedDraw d = CDrawPictures::ApplyKey(*device, key);
    device->SetRenderTarget(&target);
    int drawn;
    // The recorded picture is used only in a replay with a phase still open; otherwise the
    // triangles are drawn directly from the key.
    if (mode == Mode::kReplay && pictures && op.slot >= 0 && pictures->InPhase()) {
        pictures->SkipTo(size_t(op.slot));
        drawn = pictures->Draw(*device, d.vertices, d.count, d.indices, d.indexCount, key,
                               op.size - sizeof pictures);
    } else {
        drawn = device->DrawIndexed(d.vertices, d.count, d.indices, d.indexCount);
    }
    saved.PutBack(*device);
    return drawn;
}

// Null without a display or its device; DrawIndexed then draws at once.
plat::FrameAccount* FrameAccountOf() {
    return g_pDirectDraw && g_pDirectDraw->Device() ? &g_pDirectDraw->Device()->Frames() : nullptr;
}

}  // namespace

int CDirect3D::DrawIndexed(const rs::LitVertex* vertices, int count, const uint16_t* indices,
                           int indexCount) {
    // Comes first because the test below compares the account's target with the one just bound.
    if (!BindTargets()) return 0;
    plat::FrameAccount* account = FrameAccountOf();
    // A draw that reads or writes depths depends on more than its key.
    if (account && account->Target() && account->Target() == m_device->RenderTarget() && vertices &&
        indices && count > 0 && indexCount > 0 && !(m_device->State().zEnable && m_device->DepthBuffer())) {
        std::vector<uint8_t>& key = account->KeyBuffer();
        CDrawPictures* pictures = m_activePictures;
        // RunDraw reads this pointer back from the front of the key, so it must stay first and be
        // written even when null.
        const auto* p = reinterpret_cast<const uint8_t*>(&pictures);
        key.assign(p, p + sizeof pictures);
        // The draw's key (CDrawPictures::AppendKey): its header, then the
        // vertices and indices, compared where they are.
        CDrawPictures::AppendHeader(key, *m_device, count, indexCount);
        // The tails are given in bytes: 6 indices take 12.
        const size_t vertexBytes = size_t(count) * sizeof(rs::LitVertex);
        const size_t indexBytes = size_t(indexCount) * sizeof(uint16_t);
        const plat::FrameAccount::KeyTail tails[2] = {
            {reinterpret_cast<const uint8_t*>(vertices), vertexBytes, vertexBytes, 1},
            {reinterpret_cast<const uint8_t*>(indices), indexBytes, indexBytes, 1}};
        const rs::Surface* sources[rs::Device3D::kMaxStages];
        // The textures the draw reads, one for each stage, null where none is set.
        for (int i = 0; i < rs::Device3D::kMaxStages; ++i) sources[i] = m_device->Stage(i).texture;
        return account->Submit(&RunDraw, this, sources, rs::Device3D::kMaxStages, false, tails, 2);
    }
    // Ops put off are carried out before the pictures or the device work
    // anything out for this draw, not from inside it.
    m_device->RenderTarget()->WillWrite();
    // A picture set is active only inside a CPicturePhase; outside one the device draws directly.
    if (m_activePictures) return m_activePictures->Draw(*m_device, vertices, count, indices, indexCount);
    return m_device->DrawIndexed(vertices, count, indices, indexCount);
}

// Opens a picture phase for as long as the object lives. An object made inside an open phase
// leaves m_pictures null, so its destructor does not end the outer phase early.
CPicturePhase::CPicturePhase() : m_d3d(g_pDirect3D) {
    if (!m_d3d) return;
    CDrawPictures& pictures = m_d3d->Pictures();
    // A phase in use already goes on as it is.
    if (!pictures.IsEnabled() || pictures.InPhase()) return;
    m_pictures = &pictures;
    pictures.BeginPhase();
    m_d3d->SetActivePictures(&pictures);
}

CPicturePhase::~CPicturePhase() {
    // m_pictures belongs to the CDirect3D seen at the start. If the global has changed since, that
    // object may be gone, so it is not touched.
    if (!m_pictures || m_d3d != g_pDirect3D) return;
    m_pictures->EndPhase();
    m_d3d->SetActivePictures(nullptr);
}

// Checks the arguments before drawing: with 4 vertices an index of 4 is refused. The result speaks
// for the arguments only, as kOk is returned even when there is no target and nothing is drawn.
plat::HResult CDirect3D::DrawIndexedPrimitive(const rs::LitVertex* vertices, int count,
                                              const uint16_t* indices, int indexCount) {
    if (!vertices || !indices || count <= 0 || indexCount <= 0) return plat::kErrInvalidArg;
    if (std::any_of(indices, indices + indexCount, [count](uint16_t i) { return i >= count; }))
        return plat::kErrInvalidArg;
    DrawIndexed(vertices, count, indices, indexCount);
    return plat::kOk;
}

int CDirect3D::DrawIndexed(const rs::LitVertex2* vertices, int count, const uint16_t* indices,
                           int indexCount) {
    // Draws with this vertex type go straight to the device, past the frame account and the
    // picture sets.
    return BindTargets() ? m_device->DrawIndexed(vertices, count, indices, indexCount) : 0;
}

void CDirect3D::ClearDepth() {
    // Depth 1 is the far end of the viewport's range of 0 to 1.
    if (BindTargets()) m_device->Clear(rs::kClearZBuffer, 0, 1.0f);
}

// Calls do not nest: a second one before EndRenderToTexture is refused, as is a texture without
// valid pixels.
bool CDirect3D::BeginRenderToTexture(CTextureResource* texture) {
    if (IsRenderingToTexture() || !m_pRenderTarget || !texture || !texture->Surface() ||
        !texture->Surface()->Pixels().Valid())
        return false;
    m_textureTarget = std::make_unique<CSurfaceResource>(g_pDirectDraw);
    // The wrapper takes the texture's surface by its shared pointer and is owned by
    // m_textureTarget. Since draws take their target from m_pRenderTarget, the next one already
    // goes to the texture.
    m_textureTarget->Wrap(texture->SurfacePtr(), 0);
    m_pScreenTarget = m_pRenderTarget;
    m_pRenderTarget = m_textureTarget.get();
    return true;
}

void CDirect3D::EndRenderToTexture() {
    if (!IsRenderingToTexture()) return;
    // The screen's target is put back before the wrapper is destroyed, so m_pRenderTarget does not
    // point to a dead object.
    m_pRenderTarget = m_pScreenTarget;
    m_pScreenTarget = nullptr;
    m_textureTarget.reset();
}

// On success the target stays locked until ReleaseRenderTargetDC. The output is cleared before the
// checks that follow, so after those failures it holds no pixels and the release refuses it.
plat::HResult CDirect3D::GetRenderTargetDC(CRenderTargetDC* dc) {
    if (!dc) return plat::kErrInvalidArg;
    *dc = CRenderTargetDC{};
    CSurfaceResource* target = m_pRenderTarget;
    if (!target || !target->Surface() || !g_pDirectDraw || !g_pDirectDraw->Device())
        return plat::dderr::kInvalidObject;
    if (g_pDirectDraw->Device()->IsLost(target->Surface()) != plat::kOk) return plat::dderr::kSurfaceLost;
    plat::LockInfo lock;
    if (!target->Lock(&lock)) return plat::dderr::kSurfaceBusy;
    dc->pixels =
        plat::PixelBuffer{reinterpret_cast<uint16_t*>(lock.bits), lock.pitch, lock.width, lock.height};
    dc->format = target->Surface()->Pixels().Format();
    return plat::kOk;
}

plat::HResult CDirect3D::ReleaseRenderTargetDC(const CRenderTargetDC& dc) {
    CSurfaceResource* target = m_pRenderTarget;
    // Accepts only the pixels of the present lock. The render target must therefore not be
    // switched between getting and releasing, or the pointer will not match.
    if (!target || !target->IsLocked() || !dc.pixels.pixels ||
        reinterpret_cast<uint8_t*>(dc.pixels.pixels) != target->LockDesc().bits)
        return plat::kErrInvalidArg;
    target->Unlock();
    return plat::kOk;
}

// Leaves its settings behind: blend mode 0, the identity as world transform and the white texture
// on stage 0. A caller that needs others must set them again afterwards.
void CDirect3D::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    if (m_blendMode != 0) {
        m_blendMode = 0;
        if (m_device) {
            m_device->State().srcBlend = rs::BlendFactor::kSrcAlpha;
            m_device->State().destBlend = rs::BlendFactor::kInvSrcAlpha;
        }
    }
    if (!m_device) return;
    Matrix identity;
    SetIdentityMatrix(&identity);
    SetWorldTransform(identity);
    const CDisplaySettings& settings = GetDisplaySettings();
    const double W = settings.screenWidth, H = settings.screenHeight, vw = m_viewWidth, vh = m_viewHeight;
    // Uses no half-pixel offset, so the corners fall on pixel edges: on an 800-pixel screen with a
    // view of 10, x 0 gives -5 and x 800 gives 5.
    auto wx = [&](int32_t x) { return float(x / (W / vw) - vw * 0.5); };
    auto wy = [&](int32_t y) { return float(vh * 0.5 - y / (H / vh)); };
    const rs::LitVertex v[4] = {{wx(x1), wy(y1), 0.0f, 0, colour, 0, 0.0f, 0.0f},
                                {wx(x2), wy(y1), 0.0f, 0, colour, 0, 0.0f, 0.0f},
                                {wx(x2), wy(y2), 0.0f, 0, colour, 0, 0.0f, 0.0f},
                                {wx(x1), wy(y2), 0.0f, 0, colour, 0, 0.0f, 0.0f}};
    // Two triangles sharing the diagonal from corner 0 to 2. Both run clockwise on the screen when
    // x1 < x2 and y1 < y2; the render states cull counter-clockwise ones.
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
    SetTexture(0, m_pWhiteTexture);
    DrawIndexed(v, 4, kIndices, 6);
}

// ---- Texture cache ----

namespace {

uint32_t EntryId(CTextureResource* texture) {
    return texture->GetId();
}

// An id of 0 after adding counts as failure. The caller then still owns the texture and has to
// delete it.
bool AddToCache(CTextureResource* texture) {
    if (!g_pTextureCache) return false;
    g_pTextureCache->AddEntry(texture);
    return EntryId(texture) != 0;
}

}  // namespace

// Returns 0 on failure. Unlike LoadTexture it takes no use with AcquireEntry.
uint32_t CDirect3D::CreateTexture(uint32_t switches, int32_t width, int32_t height, int32_t format) {
    auto* texture = new CTextureResource();
    if (!texture->CreateSurface(switches, width, height, format) || !AddToCache(texture)) {
        delete texture;
        return 0;
    }
    return EntryId(texture);
}

// Follows the same ownership as CreateTexture: once added, the cache entry stands for the texture,
// and before that a failure deletes it.
uint32_t CDirect3D::CreateTextureFromData(CFileResource* stream, uint32_t switches, int32_t width,
                                          int32_t height, const rs::Rect& rect) {
    auto* texture = new CTextureResource();
    if (!texture->LoadFromData(stream, switches, width, height, rect) || !AddToCache(texture)) {
        delete texture;
        return 0;
    }
    return EntryId(texture);
}

uint32_t CDirect3D::LoadTexture(const char* name, uint32_t switches, int32_t width, int32_t height,
                                int32_t firstRow, int32_t lastRow, uint16_t unused) {
    if (!name) return 0;
    // A texture already loaded under this name is shared, whatever switches, size or rows are
    // asked for now. The call takes one more use of it.
    if (CTextureResource* existing = FindTextureByName(name)) {
        g_pTextureCache->AcquireEntry(EntryId(existing));
        return EntryId(existing);
    }
    auto* texture = new CTextureResource();
    if (!texture->LoadFromImageFile(name, switches, width, height, firstRow, lastRow, unused)) {
        delete texture;
        return 0;
    }
    // Looked up by name once here and kept on the texture, where SetTexture finds them.
    texture->m_addressU = GetAddressMode(name, 0);
    texture->m_addressV = GetAddressMode(name, 1);
    if (!AddToCache(texture)) {
        delete texture;
        return 0;
    }
    g_pTextureCache->AcquireEntry(EntryId(texture));
    return EntryId(texture);
}

CTextureResource* CDirect3D::GetTexture(uint32_t id) {
    if (!g_pTextureCache) return nullptr;
    return static_cast<CTextureResource*>(g_pTextureCache->GetEntry(id));
}

CTextureResource* CDirect3D::FindTextureByName(const char* name) {
    // Textures not made from a file have no name: an empty one names none.
    if (!g_pTextureCache || !name || !*name) return nullptr;
    CTextureResource* found = nullptr;
    auto& children = g_pTextureCache->Children();
    // Walks the entries one by one up to the first match, so the cost grows with the number of
    // textures.
    for (auto* n = children.First(); n != children.End() && !found; n = n->m_pNext) {
        auto* texture = static_cast<CTextureResource*>(n->m_pData);
        if (texture->GetFileName() == name) found = texture;
    }
    return found;
}

// False means the id is unknown. True says only that a use was given back; the texture itself may
// live on.
bool CDirect3D::ReleaseTexture(uint32_t id) {
    if (!g_pTextureCache || !g_pTextureCache->FindChild(id)) return false;
    // Fetched before the use is given back, as it is needed for the delete. The entry leaves the
    // cache first, so the cache never points to a deleted texture.
    auto* texture = static_cast<CTextureResource*>(g_pTextureCache->GetEntry(id));
    if (g_pTextureCache->ReleaseEntry(id) <= 0) {
        g_pTextureCache->RemoveEntry(id);
        delete texture;
    }
    return true;
}

bool CDirect3D::ReleaseAllTextures() {
    if (!g_pTextureCache) return true;
    // Collected first, because removing entries while walking the list would cut the links the
    // walk follows.
    std::vector<CTextureResource*> all;
    auto& children = g_pTextureCache->Children();
    for (auto* n = children.First(); n != children.End(); n = n->m_pNext)
        all.push_back(static_cast<CTextureResource*>(n->m_pData));
    for (CTextureResource* texture : all) {
        // Ends the uses still held, since at this point textures go whatever their count.
        DropAllUses(g_pTextureCache, texture);
        g_pTextureCache->RemoveEntryObject(texture);
        delete texture;
    }
    return true;
}

namespace {

// What an entry of the address map takes: its value and the tree's links.
constexpr uint64_t kAddressEntryBytes =
    sizeof(std::pair<const std::string, std::pair<uint32_t, uint32_t>>) + 4 * sizeof(void*);

// The table counts from 0 and the address modes from 1, so 2 becomes 3, clamp. Values above 3
// become 1, wrap.
uint32_t TranslateAddress(uint8_t v) {
    return v <= 3 ? uint32_t(v) + 1 : 1;
}

}  // namespace

void CDirect3D::BuildAddressModeMap() {
    // Set before loading, so a table that fails to load is not tried again and the names get the
    // default.
    m_addressModesBuilt = true;
    CDataTable table;
    // An entry of the map a row, charged before any is made.
    if (!table.LoadDataTable(127) || !table.ChargeRows(kAddressEntryBytes)) return;
    for (int32_t row = 0; row < table.GetRowCount(); ++row) {
        const char* name = table.GetText(0, row);
        if (!name || !*name) continue;
        // Column 0 is the name, 1 the horizontal mode and 2 the vertical. A name listed twice
        // keeps the later row.
        m_addressModes[plat::FoldNameCase(name)] = {TranslateAddress(GetTableEntryByte(&table, 1, row)),
                                                    TranslateAddress(GetTableEntryByte(&table, 2, row))};
    }
}

// Builds the map on its first call. A null or unlisted name gets 1, wrap.
uint32_t CDirect3D::GetAddressMode(const char* name, int which) {
    if (!m_addressModesBuilt) BuildAddressModeMap();
    if (!name) return 1;
    // Only the last part of the path counts, with its case folded as the keys were, so files of
    // the same name in different folders share one entry.
    auto it = m_addressModes.find(plat::FoldNameCase(plat::LastPathComponent(name)));
    if (it == m_addressModes.end()) return 1;
    return which == 0 ? it->second.first : it->second.second;
}
