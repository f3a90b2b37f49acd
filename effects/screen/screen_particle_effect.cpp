/*
 * Breaks the picture into textured triangles that tumble and fly apart. Start captures the screen
 * into one small texture per shard and gives each a random axis and angle. Update then moves the
 * stored vertices in place, and Draw only submits them. Elapsed time decides which shards move and
 * when the effect ends, while the size of a step is fixed per Update, so the speed follows the
 * rate of the calls.
 */
#include "effects/screen/screen_particle_effect.h"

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

constexpr float kPi = 3.141592f;
constexpr float kBackZ = -0.05f;
constexpr uint16_t kShardIndices[6] = {0, 1, 2, 3, 4, 5};

// (rand() mod 100) x 0.01 with a random sign.
float SmallRandom() {
    const float sign = float(RandomSign());  // drawn before the size, whatever the compiler
    return sign * float(std::rand() % 100) * 0.01f;
}

}  // namespace

CScreenParticleEffect::CScreenParticleEffect() = default;

CScreenParticleEffect::~CScreenParticleEffect() {
    FreeShards();
}

bool CScreenParticleEffect::Create() {
    m_kind = SCREEN_EFFECT_PARTICLE_FIELD;
    return true;
}

bool CScreenParticleEffect::Release() {
    FreeShards();
    return true;
}

// A shard holds only the texture's number, so clearing the list without releasing first would
// leave the textures behind.
void CScreenParticleEffect::FreeShards() {
    for (Shard& s : m_shards) screenfx::ReleaseTexture(s.texture);
    m_shards.clear();
}

void CScreenParticleEffect::Start(int32_t cellsAcross, int32_t cellsDown, int32_t spreadMs, int32_t endMs) {
    m_params[0] = cellsAcross;
    m_params[1] = cellsDown;
    m_params[2] = spreadMs;
    m_params[3] = endMs;
    // Taken before Build, so the time spent capturing counts toward both delays.
    m_startTime = plat::timeGetTime();
    FreeShards();
    // A grid without cells (event data may give 0), or one finer than a
    // pixel a cell, has no shards to show.
    if (cellsAcross <= 0 || cellsDown <= 0 || cellsAcross > screenfx::ScreenWidth() ||
        cellsDown > screenfx::ScreenHeight()) {
        m_running = 0;
        m_finished = 1;
        return;
    }
    m_running = 1;
    m_finished = 0;
    Build();
    // At time 0 the radius in Turn is 6. In a 10 x 7.5 view the corners lie 6.25 from the centre,
    // so at most shards close to them start out turned.
    for (int i = 0; i < 4; ++i) Turn(0);
    Colour();
}

void CScreenParticleEffect::Build() {
    const int32_t w = screenfx::ScreenWidth(), h = screenfx::ScreenHeight();
    const int32_t across = m_params[0], down = m_params[1];
    const float cellW = float(w) / float(across), cellH = float(h) / float(down);
    // The grid's corners, the inner ones moved by up to a quarter of a cell.
    std::vector<float> cx(size_t(across + 1) * size_t(down + 1)), cy(cx.size());
    for (int32_t j = 0; j <= down; ++j)
        for (int32_t i = 0; i <= across; ++i) {
            float x = float(i) * cellW, y = float(j) * cellH;
            // Corners on the screen's border slide only along it, which keeps the outline whole. A
            // move stays below a quarter cell, so neighbouring corners cannot pass each other.
            if (i > 0 && i < across) x += SmallRandom() * cellW * 0.25f;
            if (j > 0 && j < down) y += SmallRandom() * cellH * 0.25f;
            cx[size_t(j) * size_t(across + 1) + size_t(i)] = x;
            cy[size_t(j) * size_t(across + 1) + size_t(i)] = y;
        }
    auto corner = [&](int32_t i, int32_t j) { return size_t(j) * size_t(across + 1) + size_t(i); };
    m_shards.reserve(size_t(across) * size_t(down) * 2);
    for (int32_t j = 0; j < down; ++j)
        for (int32_t i = 0; i < across; ++i) {
            const size_t tris[2][3] = {{corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)},
                                       {corner(i + 1, j + 1), corner(i, j + 1), corner(i, j)}};
            for (const auto& t : tris) {
                Shard s;
                float px[3], py[3];
                for (int k = 0; k < 3; ++k) px[k] = cx[t[k]], py[k] = cy[t[k]];
                // The box is widened to whole pixels: x from 10.4 to 73.2 gives left 10 and width
                // 74 - 10 = 64, and the first corner gets u = 0.4 / 64.
                const int32_t left = int32_t(std::floor(*std::min_element(px, px + 3)));
                const int32_t top = int32_t(std::floor(*std::min_element(py, py + 3)));
                const int32_t bw = int32_t(std::ceil(*std::max_element(px, px + 3))) - left;
                const int32_t bh = int32_t(std::ceil(*std::max_element(py, py + 3))) - top;
                // Moved corners can stretch a cell: one 200 pixels wide whose sides each move out
                // by 40 is 280 wide and gets no texture. Such a shard stays in the list with
                // texture 0 and is drawn with the white texture.
                if (bw <= 0 || bw >= 256 || bh < 0 || bh >= 256) {
                    ReportError("Texture Size Not Good : %d,%d", bw, bh);
                } else {
                    s.texture = screenfx::MakeTexture(bw, std::max(bh, 1), kTexR5G6B5);
                    if (!s.texture)
                        ReportError("Texture Is NUllaa");
                    else
                        screenfx::CaptureToTexture(s.texture, left, top, bw, std::max(bh, 1));
                }
                const float tw = float(std::max(bw, 1)), th = float(std::max(bh, 1));
                for (int k = 0; k < 3; ++k) {
                    rs::LitVertex v{
                        screenfx::WorldX(px[k]),    screenfx::WorldY(py[k]),  0.0f, 0, 0xFFFFFFFF, 0,
                        (px[k] - float(left)) / tw, (py[k] - float(top)) / th};
                    s.vertices[k] = v;
                    // The back triangle winds the other way.
                    v.z = kBackZ;
                    // Corners 0, 1, 2 land in places 5, 4, 3, which reverses the order.
                    s.vertices[5 - k] = v;
                }
                s.centreX = (s.vertices[0].x + s.vertices[1].x + s.vertices[2].x) / 3.0f;
                s.centreY = (s.vertices[0].y + s.vertices[1].y + s.vertices[2].y) / 3.0f;
                // From 0 to 9.9 degrees. Turn applies it twice, so a shard turns by up to 19.8
                // degrees a call.
                s.angle = std::fabs(SmallRandom()) * 10.0f;
                s.axis[0] = SmallRandom();
                s.axis[1] = SmallRandom();
                s.axis[2] = SmallRandom();
                m_shards.push_back(s);
            }
        }
}

void CScreenParticleEffect::Colour() {
    for (Shard& s : m_shards)
        for (int k = 0; k < 6; ++k) s.vertices[k].diffuse = k < 3 ? 0xFFFFFFFFu : 0xFF909090u;
}

void CScreenParticleEffect::Turn(uint32_t elapsedMs) {
    // The radius falls from 6 to 0 in 3000 ms, so the outer shards turn first and those at the
    // centre last.
    const float r = std::max(6.0f - float(elapsedMs) * 0.002f, 0.0f);
    for (Shard& s : m_shards) {
        if (std::sqrt(s.centreX * s.centreX + s.centreY * s.centreY) < r) continue;
        const Vec3 axis{s.axis[0], s.axis[1], s.axis[2]};
        // All three random parts can come out 0, and then there is no direction to turn about.
        if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) continue;
        Matrix turn;
        MatrixRotationAxis(&turn, axis, 2.0f * s.angle * kPi / 180.0f);
        for (rs::LitVertex& v : s.vertices) {
            // The vertex is taken relative to the shard's centre, so that the shard spins in place
            // instead of swinging round the screen's centre.
            Vec3 p{v.x - s.centreX, v.y - s.centreY, v.z}, out;
            Vec3TransformCoord(&out, p, turn);
            v.x = out.x + s.centreX;
            v.y = out.y + s.centreY;
            v.z = out.z;
        }
    }
}

void CScreenParticleEffect::Spread(uint32_t elapsedMs) {
    // This radius shrinks at half the rate of the one in Turn: after 1000 ms shards beyond 4 turn
    // but only those beyond 5 spread, so a shard tumbles before it leaves.
    const float r = std::max(6.0f - float(elapsedMs) * 0.001f, 0.0f);
    for (Shard& s : m_shards) {
        const float d = std::sqrt(s.centreX * s.centreX + s.centreY * s.centreY);
        if (d < r) continue;
        const float a = GetAngle(0.0f, 0.0f, s.centreX, s.centreY) * kPi / 180.0f;
        // Each call moves a shard by a hundredth of its distance, 0.05 at distance 5, so it gains
        // speed on the way out.
        const float dx = std::cos(a) * d * 0.01f, dy = std::sin(a) * d * 0.01f;
        // The centre has to move with the vertices, since Turn rotates about it and both radius
        // tests use it.
        s.centreX += dx;
        s.centreY += dy;
        for (rs::LitVertex& v : s.vertices) v.x += dx, v.y += dy;
    }
}

bool CScreenParticleEffect::Update() {
    if (!m_running) return true;
    const uint32_t elapsed = plat::timeGetTime() - m_startTime;
    // A negative delay means the shards never move. The time handed on counts from Start, not from
    // the delay: with 2000 ms the first Turn already works with radius 2.
    if (m_params[2] >= 0 && elapsed > uint32_t(m_params[2])) {
        Spread(elapsed);
        Turn(elapsed);
        Colour();
    }
    // A negative end time finishes the effect at the first Update.
    if (m_params[3] < 0 || elapsed > uint32_t(m_params[3])) {
        m_running = 0;
        m_finished = 1;
    }
    return true;
}

bool CScreenParticleEffect::Draw() {
    if (m_finished) return true;
    for (const Shard& s : m_shards)
        screenfx::DrawTriangles(s.vertices, 6, kShardIndices, 6, s.texture, 0, screenfx::Cull::kNone);
    return true;
}
