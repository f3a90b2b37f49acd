#include "graphics/draw_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rs = plat::raster;

namespace {

template <class T>
void Put(std::vector<uint8_t>& key, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    key.insert(key.end(), p, p + sizeof value);
}

void PutStage(std::vector<uint8_t>& key, const rs::StageState& s) {
    Put(key, s.colorOp);
    Put(key, s.colorArg1);
    Put(key, s.colorArg2);
    Put(key, s.alphaOp);
    Put(key, s.alphaArg1);
    Put(key, s.alphaArg2);
    Put(key, s.addressU);
    Put(key, s.addressV);
    Put(key, s.magFilter);
    Put(key, s.minFilter);
    Put(key, s.borderColor);
    Put(key, s.texCoordIndex);
    // The texture by address and version: the same pair is the same pixels.
    Put(key, s.texture);
    if (s.texture) {
        Put(key, s.texture->Version());
        Put(key, s.texture->Width());
        Put(key, s.texture->Height());
        Put(key, s.texture->Format());
        Put(key, s.texture->HasColorKey());
        Put(key, s.texture->KeyLow());
        Put(key, s.texture->KeyHigh());
    }
}

void PutState(std::vector<uint8_t>& key, const rs::RenderState& s) {
    Put(key, s.alphaBlend);
    Put(key, s.srcBlend);
    Put(key, s.destBlend);
    Put(key, s.alphaTest);
    Put(key, s.alphaFunc);
    Put(key, s.alphaRef);
    Put(key, s.colorKey);
    Put(key, s.specular);
    Put(key, s.cull);
    Put(key, s.textureFactor);
    Put(key, s.zEnable);
    Put(key, s.zWrite);
    Put(key, s.zFunc);
}

// A row vector times a matrix.
void Transform(double p[4], const rs::Matrix4& m) {
    double out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + p[3] * m.m[3][c];
    std::copy(out, out + 4, p);
}

bool IsDrawing(const rs::Device3D& device) {
    return device.RenderTarget() && device.RenderTarget()->Valid();
}

}  // namespace

CDrawPictures::CDrawPictures() {
#ifndef NDEBUG
    m_checking = true;
#endif
}

bool CDrawPictures::DrawBounds(const rs::Device3D& device, const rs::LitVertex* vertices, int count,
                               const uint16_t* indices, int indexCount, rs::Rect* out) {
    if (!IsDrawing(device) || !vertices || !indices || !out) return false;
    const rs::Viewport& vp = device.GetViewport();
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        // A triangle with an index out of range is not drawn.
        if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count) continue;
        for (int k = 0; k < 3; ++k) {
            const rs::LitVertex& v = vertices[indices[i + k]];
            double p[4] = {v.x, v.y, v.z, 1.0};
            for (auto kind :
                 {rs::TransformKind::kWorld, rs::TransformKind::kView, rs::TransformKind::kProjection})
                Transform(p, device.GetTransform(kind));
            // Near the eye's plane a small difference in the arithmetic moves
            // a vertex far: such a draw is not bounded (the device leaves out
            // triangles reaching behind it).
            if (!(p[3] > 1e-3)) return false;
            const double x = vp.x + (p[0] / p[3] + 1.0) * 0.5 * vp.width;
            const double y = vp.y + (1.0 - p[1] / p[3]) * 0.5 * vp.height;
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7)
                return false;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (minX > maxX) {
        *out = rs::Rect{};
        return true;
    }
    // Two pixels beyond the extent on every side: more than the snapping and
    // the rounding of the device's own arithmetic can move an edge.
    const rs::Rect extent{int(std::floor(minX)) - 2, int(std::floor(minY)) - 2, int(std::ceil(maxX)) + 3,
                          int(std::ceil(maxY)) + 3};
    const rs::Rect view{vp.x, vp.y, vp.x + vp.width, vp.y + vp.height};
    *out = rs::Intersect(rs::Intersect(extent, view), device.RenderTarget()->Bounds());
    return true;
}

void CDrawPictures::MakeKey(const rs::Device3D& device, const rs::LitVertex* vertices, int count,
                            const uint16_t* indices, int indexCount) {
    m_key.clear();
    const rs::Surface* target = device.RenderTarget();
    Put(m_key, target);
    Put(m_key, target->Width());
    Put(m_key, target->Height());
    Put(m_key, target->Format());
    Put(m_key, device.GetViewport());
    for (auto kind : {rs::TransformKind::kWorld, rs::TransformKind::kView, rs::TransformKind::kProjection})
        Put(m_key, device.GetTransform(kind));
    PutState(m_key, device.State());
    for (int i = 0; i < rs::Device3D::kMaxStages; ++i) PutStage(m_key, device.Stage(i));
    Put(m_key, count);
    Put(m_key, indexCount);
    const auto* v = reinterpret_cast<const uint8_t*>(vertices);
    m_key.insert(m_key.end(), v, v + size_t(count) * sizeof(rs::LitVertex));
    const auto* x = reinterpret_cast<const uint8_t*>(indices);
    m_key.insert(m_key.end(), x, x + size_t(indexCount) * sizeof(uint16_t));
}

size_t CDrawPictures::SlotBytes(const Slot& slot) const {
    return (slot.under.size() + slot.after.size()) * sizeof(uint16_t);
}

void CDrawPictures::Forget(Slot& slot) {
    m_bytes -= SlotBytes(slot);
    slot.valid = false;
    std::vector<uint16_t>().swap(slot.under);
    std::vector<uint16_t>().swap(slot.after);
}

void CDrawPictures::BeginPhase() {
    m_inPhase = true;
    m_next = 0;
    ++m_phase;
}

void CDrawPictures::EndPhase() {
    m_inPhase = false;
    // Slots past the last draw of this phase belonged to draws that are gone.
    for (size_t i = m_next; i < m_slots.size(); ++i) Forget(m_slots[i]);
    m_slots.resize(m_next);
}

int CDrawPictures::Draw(rs::Device3D& device, const rs::LitVertex* vertices, int count,
                        const uint16_t* indices, int indexCount) {
    rs::Rect area;
    const bool bounded = m_inPhase && vertices && indices && count > 0 && indexCount > 0 &&
                         !(device.State().zEnable && device.DepthBuffer()) &&
                         DrawBounds(device, vertices, count, indices, indexCount, &area) && !area.Empty();
    if (!bounded) {
        ++m_counts.drawn;
        return device.DrawIndexed(vertices, count, indices, indexCount);
    }
    if (m_next == m_slots.size()) m_slots.emplace_back();
    Slot& slot = m_slots[m_next++];
    MakeKey(device, vertices, count, indices, indexCount);
    rs::Surface& target = *device.RenderTarget();
    const rs::Surface& shown = target;
    const size_t width = size_t(area.Width());
    const size_t rowBytes = width * sizeof(uint16_t);
    auto sameRows = [&](const std::vector<uint16_t>& pixels) {
        for (int y = area.top; y < area.bottom; ++y)
            if (std::memcmp(shown.Row(y) + area.left, pixels.data() + size_t(y - area.top) * width,
                            rowBytes) != 0)
                return false;
        return true;
    };
    auto copyRows = [&](std::vector<uint16_t>& pixels) {
        pixels.resize(width * size_t(area.Height()));
        for (int y = area.top; y < area.bottom; ++y)
            std::memcpy(pixels.data() + size_t(y - area.top) * width, shown.Row(y) + area.left, rowBytes);
    };
    const bool same = slot.valid && slot.area.left == area.left && slot.area.top == area.top &&
                      slot.area.right == area.right && slot.area.bottom == area.bottom && slot.key == m_key &&
                      sameRows(slot.under);
    if (same) {
        slot.misses = 0;
        if (m_checking) {
            ++m_counts.checked;
            const int drawn = device.DrawIndexed(vertices, count, indices, indexCount);
            if (drawn != slot.drawn || !sameRows(slot.after)) {
                std::fprintf(
                    stderr,
                    "draw pictures: draw %zu of the phase (%d,%d)-(%d,%d) left other pixels than the "
                    "picture kept of it\n",
                    m_next - 1, area.left, area.top, area.right, area.bottom);
                std::abort();
            }
            return drawn;
        }
        ++m_counts.pasted;
        for (int y = area.top; y < area.bottom; ++y)
            std::memcpy(target.Row(y) + area.left, slot.after.data() + size_t(y - area.top) * width,
                        rowBytes);
        return slot.drawn;
    }
    ++m_counts.drawn;
    // A draw that changes frame after frame costs two copies for nothing:
    // after a few in a row it is drawn plainly, and tried again now and then.
    if (slot.valid) ++slot.misses;
    const size_t bytes = 2 * rowBytes * size_t(area.Height());
    if (slot.misses >= 3 && m_phase < slot.retryAt)
        return device.DrawIndexed(vertices, count, indices, indexCount);
    if (slot.misses >= 3) slot.retryAt = m_phase + 16;
    Forget(slot);
    if (m_bytes + bytes > kMaxBytes) return device.DrawIndexed(vertices, count, indices, indexCount);
    copyRows(slot.under);
    slot.drawn = device.DrawIndexed(vertices, count, indices, indexCount);
    copyRows(slot.after);
    slot.key = m_key;
    slot.area = area;
    slot.valid = true;
    m_bytes += SlotBytes(slot);
    return slot.drawn;
}
