/*
 * Breaks the picture on screen into boxes that fly off and fall. Restart does the costly work
 * once: it captures a texture per square, builds the lit box into the square's start vertices and
 * draws its random motion. Update turns the time passed into whole frames and has Place compute
 * the working vertices from the start ones, and Draw submits the working ones. The squares hold
 * bare texture handles, which FreeSquares has to give back before the list is emptied or rebuilt.
 * Before the first Restart there are no squares to move or draw.
 */
#include "effects/screen/screen_texture_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/error_box.h"
#include "core/util.h"
#include "effects/screen/screen_drawing.h"
#include "graphics/direct3d.h"
#include "graphics/math3d.h"
#include "platform/clock.h"

namespace rs = plat::raster;

namespace {

constexpr float kTextureBackZ = -0.1f;
// Goes with the factor 0.030303031 in Update, which is 1/33; change both together, or the
// remainder carried over no longer fits the frames counted.
constexpr uint32_t kFrameMs = 33;

// Faces of the box as corner numbers: 0-3 the front (top left, top right,
// bottom right, bottom left), 4-7 the same corners of the back. The front
// comes last, so that it is drawn over the rest.
constexpr int kFaces[6][4] = {{5, 4, 7, 6}, {4, 5, 1, 0}, {3, 2, 6, 7},
                              {4, 0, 3, 7}, {1, 5, 6, 2}, {0, 1, 2, 3}};

// Two triangles for each of the six faces of four vertices.
const uint16_t* BoxIndices() {
    // The table is filled on the first call and then shared by all boxes, as their vertices are
    // laid out alike. Face 1 starts at vertex 4 and gives 4, 5, 6 and 6, 7, 4.
    static uint16_t indices[36];
    static bool made = false;
    if (!made) {
        for (int f = 0; f < 6; ++f) {
            const uint16_t b = uint16_t(f * 4);
            const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3),
                                      b};
            std::copy(quad, quad + 6, indices + f * 6);
        }
        made = true;
    }
    return indices;
}

uint32_t Grey(float level) {
    // The clamp keeps a level above 1 from spilling into the next colour byte. A level of 0.75
    // gives 191, so the colour is 0xFFBFBFBF.
    const uint32_t g = uint32_t(std::clamp(level, 0.0f, 1.0f) * 255.0f);
    return 0xFF000000u | g << 16 | g << 8 | g;
}

}  // namespace

CScreenTextureEffect::CScreenTextureEffect() = default;

CScreenTextureEffect::~CScreenTextureEffect() {
    FreeSquares();
}

bool CScreenTextureEffect::Create() {
    m_kind = SCREEN_EFFECT_TEXTURE;
    m_frame = 0;
    m_lastStep = 0;
    return true;
}

bool CScreenTextureEffect::Release() {
    FreeSquares();
    return true;
}

void CScreenTextureEffect::FreeSquares() {
    // A handle is a plain number, so clearing the vector alone would leave the textures allocated.
    for (Square& s : m_squares) screenfx::ReleaseTexture(s.texture);
    m_squares.clear();
}

void CScreenTextureEffect::Restart() {
    m_running = 1;
    m_finished = 0;
    m_startTime = m_lastStep = plat::timeGetTime();
    m_frame = 0;
    // Must come before the resize below: squares left in the vector would have their handles
    // overwritten and their textures lost.
    FreeSquares();
    const int32_t w = screenfx::ScreenWidth(), h = screenfx::ScreenHeight();
    // Rounded up, so that a partly covered edge gets a square too: 800 x 600 gives 13 across and
    // 10 down. A negative size counts as 0 and makes no squares.
    m_across = (std::max(w, 0) + SQUARE - 1) / SQUARE;
    m_down = (std::max(h, 0) + SQUARE - 1) / SQUARE;
    m_squares.resize(size_t(m_across) * size_t(m_down));
    // The length of the light direction (-0.24, -1, -1) used below: 0.0576 + 1 + 1 = 2.0576.
    const float lightLength = std::sqrt(2.0576f);
    for (int32_t row = 0; row < m_down; ++row)
        for (int32_t col = 0; col < m_across; ++col) {
            Square& s = m_squares[size_t(row) * size_t(m_across) + size_t(col)];
            const int32_t left = col * SQUARE, top = row * SQUARE;
            s.texture = screenfx::MakeTexture(SQUARE, SQUARE, kTexR5G6B5);
            // A square without a texture is reported but stays in the grid, and gets its box and
            // motion like the others.
            if (!s.texture)
                ReportError("Texture Is NUllaa");
            else
                screenfx::CaptureToTexture(s.texture, left, top, SQUARE, SQUARE);
            const float x0 = screenfx::WorldX(float(left)), x1 = screenfx::WorldX(float(left + SQUARE));
            const float y0 = screenfx::WorldY(float(top)), y1 = screenfx::WorldY(float(top + SQUARE));
            const Vec3 corners[8] = {{x0, y0, 0},
                                     {x1, y0, 0},
                                     {x1, y1, 0},
                                     {x0, y1, 0},
                                     {x0, y0, kTextureBackZ},
                                     {x1, y0, kTextureBackZ},
                                     {x1, y1, kTextureBackZ},
                                     {x0, y1, kTextureBackZ}};
            static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
            for (int f = 0; f < 6; ++f) {
                const Vec3& a = corners[kFaces[f][0]];
                const Vec3& b = corners[kFaces[f][1]];
                const Vec3& c = corners[kFaces[f][2]];
                Vec3 n, e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
                // The cross product of two edges gives the direction the face looks in, and its
                // dot product with the light direction gives the brightness. A face looking
                // straight along -z gets 1 / 1.434, about 0.70.
                Vec3Cross(&n, e1, e2);
                Vec3Normalize(&n, n);
                const float l =
                    std::clamp((n.x * -0.24f + n.y * -1.0f + n.z * -1.0f) / lightLength, 0.0f, 1.0f);
                for (int k = 0; k < 4; ++k) {
                    rs::LitVertex& v = s.start[f * 4 + k];
                    const Vec3& p = corners[kFaces[f][k]];
                    // Each face has four vertices of its own, since the light differs from face to
                    // face and a shared corner could hold one colour only. The first colour runs
                    // from 0.75 to 1, the second from 0 to 0.5.
                    v = {p.x, p.y, p.z, 0, Grey(l * 0.25f + 0.75f), Grey(0.5f * l), kU[k], kV[k]};
                }
            }
            // Lets a Draw before the first step show the boxes in their places.
            std::copy(std::begin(s.start), std::end(s.start), std::begin(s.working));
            // Each sign is drawn before its size, whatever order the compiler
            // gives the operands.
            float sign = float(RandomSign());
            // Sideways at most 0.02475 a frame either way; the upward speed below is 0 to 0.198.
            s.velocity[0] = sign * float(std::rand() % 100) * 0.00025f;
            s.velocity[1] = float(std::rand() % 100) * 0.002f;
            s.velocity[2] = 0.0f;
            sign = float(RandomSign());
            s.spinAxis[0] = sign * float(std::rand() % 100) * 0.01f;
            sign = float(RandomSign());
            s.spinAxis[1] = sign * float(std::rand() % 100) * 0.01f;
            s.spinAxis[2] = 0.0f;
            s.gone = false;
        }
}

// Works from the start vertices and the total frame count, not from the last position, so skipped
// frames do not change the path and rounding does not build up.
void CScreenTextureEffect::Place(Square& s, uint32_t frame) {
    const float f = float(frame);
    for (int i = 0; i < BOX_VERTICES; ++i) {
        s.working[i] = s.start[i];
        s.working[i].x = s.start[i].x + f * s.velocity[0];
        // World y grows upward. With an upward speed of 0.1 the box peaks at frame 10, 0.5 above
        // its start, and is back at its start height at frame 20.
        s.working[i].y = s.start[i].y + f * s.velocity[1] - f * f * 0.005f;
    }
    // Turns about the spin axis through f degrees around the front face's middle.
    const Vec3 axis{s.spinAxis[0], s.spinAxis[1], s.spinAxis[2]};
    // An axis of zero length gives no direction to turn about; such a box falls without turning.
    if (axis.x == 0.0f && axis.y == 0.0f) return;
    // Face 5 is the front, and its vertices 0 and 2 are opposite corners, so their mean is the
    // middle.
    const rs::LitVertex* front = &s.working[5 * 4];
    const float cx = (front[0].x + front[2].x) * 0.5f, cy = (front[0].y + front[2].y) * 0.5f;
    Matrix turn;
    MatrixRotationAxis(&turn, axis, f * 3.141592f / 180.0f);
    for (rs::LitVertex& v : s.working) {
        Vec3 p{v.x - cx, v.y - cy, v.z}, out;
        Vec3TransformCoord(&out, p, turn);
        v.x = out.x + cx;
        v.y = out.y + cy;
        v.z = out.z;
    }
}

bool CScreenTextureEffect::Update() {
    if (m_finished) return true;
    const uint32_t now = plat::timeGetTime();
    const uint32_t elapsed = now - m_lastStep;
    const uint32_t frames = uint32_t(float(elapsed) * 0.030303031f);
    // Returns without moving m_lastStep, so that calls closer together than a frame still add up
    // to one.
    if (frames == 0) return true;
    // Keeps the part of a frame left over: 100 ms makes 3 frames and leaves 1 ms for the next
    // call.
    m_lastStep = now - elapsed % kFrameMs;
    m_frame += frames;
    const float floor = screenfx::WorldY(float(screenfx::ScreenHeight() + 100));
    bool anyLeft = false;
    for (Square& s : m_squares) {
        if (s.gone) continue;
        Place(s, m_frame);
        // Vertex 0 is the back's top right corner. The floor lies 100 pixels below the screen,
        // more than the 91 or so of a square's diagonal, so the rest of the face has left the view
        // as well.
        if (s.working[0].y < floor)
            s.gone = true;
        else
            anyLeft = true;
    }
    // Every square has fallen off the screen: the shatter is over.
    if (!anyLeft) {
        m_running = 0;
        m_finished = 1;
    }
    return true;
}

bool CScreenTextureEffect::Draw() {
    if (m_finished) return true;
    // Squares that are gone are skipped here but keep their textures until FreeSquares.
    for (const Square& s : m_squares)
        if (!s.gone)
            screenfx::DrawTriangles(s.working, BOX_VERTICES, BoxIndices(), 36, s.texture, 0,
                                    screenfx::Cull::kNone);
    return true;
}
