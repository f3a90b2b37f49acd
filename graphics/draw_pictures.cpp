#include "graphics/draw_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/checking.h"

namespace rs = plat::raster;

namespace {

// What a draw reads besides its vertices and indices, in a record whose
// padding is cleared so that two of them compare as bytes.
struct DrawHeader {
    const rs::Surface* target;
    int width, height;
    rs::PixelFormat format;
    rs::Viewport viewport;
    rs::Matrix4 transforms[3];
    rs::RenderState state;
    struct Stage {
        rs::StageState state;  // its texture by address and ...
        uint64_t version;      // ... version: the same pair is the same pixels
        int width, height;
        rs::PixelFormat format;
        bool hasKey;
        uint16_t keyLow, keyHigh;
    } stages[rs::Device3D::kMaxStages];
    int count, indexCount;
};

// The record of the device's state for a draw, every byte of it set.
void FillHeader(DrawHeader& h, const rs::Device3D& device, int count, int indexCount) {
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    const rs::Surface* target = device.RenderTarget();
    h.target = target;
    h.width = target->Width();
    h.height = target->Height();
    h.format = target->Format();
    h.viewport = device.GetViewport();
    for (int k = 0; k < 3; ++k) h.transforms[k] = device.GetTransform(rs::TransformKind(k));
    // Field by field, leaving the records' own padding cleared.
    const rs::RenderState& s = device.State();
    h.state.alphaBlend = s.alphaBlend;
    h.state.srcBlend = s.srcBlend;
    h.state.destBlend = s.destBlend;
    h.state.alphaTest = s.alphaTest;
    h.state.alphaFunc = s.alphaFunc;
    h.state.alphaRef = s.alphaRef;
    h.state.colorKey = s.colorKey;
    h.state.specular = s.specular;
    h.state.cull = s.cull;
    h.state.textureFactor = s.textureFactor;
    h.state.zEnable = s.zEnable;
    h.state.zWrite = s.zWrite;
    h.state.zFunc = s.zFunc;
    for (int i = 0; i < rs::Device3D::kMaxStages; ++i) {
        const rs::StageState& from = device.Stage(i);
        DrawHeader::Stage& to = h.stages[i];
        to.state.colorOp = from.colorOp;
        to.state.colorArg1 = from.colorArg1;
        to.state.colorArg2 = from.colorArg2;
        to.state.alphaOp = from.alphaOp;
        to.state.alphaArg1 = from.alphaArg1;
        to.state.alphaArg2 = from.alphaArg2;
        to.state.texture = from.texture;
        to.state.addressU = from.addressU;
        to.state.addressV = from.addressV;
        to.state.magFilter = from.magFilter;
        to.state.minFilter = from.minFilter;
        to.state.borderColor = from.borderColor;
        to.state.texCoordIndex = from.texCoordIndex;
        if (const rs::Surface* texture = from.texture) {
            to.version = texture->Version();
            to.width = texture->Width();
            to.height = texture->Height();
            to.format = texture->Format();
            to.hasKey = texture->HasColorKey();
            to.keyLow = texture->KeyLow();
            to.keyHigh = texture->KeyHigh();
        }
    }
    h.count = count;
    h.indexCount = indexCount;
}

// A row vector times a matrix.
template <class M>
void Transform(double p[4], const M& m) {
    double out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + p[3] * m.m[3][c];
    std::copy(out, out + 4, p);
}

// The world, view and projection transforms made one.
CombinedTransform Combine(const rs::Matrix4 (&transforms)[3]) {
    CombinedTransform c;
    for (int i = 0; i < 4; ++i) {
        double row[4] = {transforms[0].m[i][0], transforms[0].m[i][1], transforms[0].m[i][2],
                         transforms[0].m[i][3]};
        Transform(row, transforms[1]);
        Transform(row, transforms[2]);
        std::copy(row, row + 4, c.m[i]);
    }
    return c;
}

bool IsDrawing(const rs::Device3D& device) {
    return device.RenderTarget() && device.RenderTarget()->Valid();
}

}  // namespace

CDrawPictures::CDrawPictures() : m_checking(plat::kCheckingBuild) {}

bool CDrawPictures::DrawBounds(const rs::Device3D& device, const rs::LitVertex* vertices, int count,
                               const uint16_t* indices, int indexCount, rs::Rect* out) {
    const rs::Matrix4 transforms[3] = {device.GetTransform(rs::TransformKind::kWorld),
                                       device.GetTransform(rs::TransformKind::kView),
                                       device.GetTransform(rs::TransformKind::kProjection)};
    return BoundsThrough(Combine(transforms), device, vertices, count, indices, indexCount, out);
}

namespace {

// Where a vertex lands on the viewport through wvp; false when it cannot be
// placed. affine: the transform's last column is (0, 0, 0, 1), so that w is
// 1 exactly and x and y are the same sums as the whole product's.
inline bool PlaceVertex(const CombinedTransform& wvp, bool affine, const rs::Viewport& vp,
                        const rs::LitVertex& v, double& x, double& y) {
    double px, py;
    if (affine) {
        const double vx = v.x, vy = v.y, vz = v.z;
        px = vx * wvp.m[0][0] + vy * wvp.m[1][0] + vz * wvp.m[2][0] + wvp.m[3][0];
        py = vx * wvp.m[0][1] + vy * wvp.m[1][1] + vz * wvp.m[2][1] + wvp.m[3][1];
    } else {
        double p[4] = {v.x, v.y, v.z, 1.0};
        Transform(p, wvp);
        // Near the eye's plane a small difference in the arithmetic moves
        // a vertex far: such a draw is not bounded (the device leaves out
        // triangles reaching behind it).
        if (!(p[3] > 1e-3)) return false;
        px = p[0] / p[3];
        py = p[1] / p[3];
    }
    x = vp.x + (px + 1.0) * 0.5 * vp.width;
    y = vp.y + (1.0 - py) * 0.5 * vp.height;
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= 1e7 && std::fabs(y) <= 1e7;
}

}  // namespace

bool CDrawPictures::BoundsThrough(const CombinedTransform& wvp, const rs::Device3D& device,
                                  const rs::LitVertex* vertices, int count, const uint16_t* indices,
                                  int indexCount, rs::Rect* out) {
    if (!IsDrawing(device) || !vertices || !indices || !out) return false;
    const rs::Viewport& vp = device.GetViewport();
    const bool affine = wvp.m[0][3] == 0.0 && wvp.m[1][3] == 0.0 && wvp.m[2][3] == 0.0 && wvp.m[3][3] == 1.0;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    // Each vertex is placed once for the draw, however many triangles share
    // it (a quad's corners, a grid's points): on the stack for a sprite's
    // few, in storage of their own for a mesh.
    constexpr int kOnStack = 64;
    struct Placed {
        double x, y;
    };
    Placed stackPlaced[kOnStack];
    uint8_t stackKept[kOnStack] = {};
    std::vector<Placed> heapPlaced;
    std::vector<uint8_t> heapKept;
    Placed* placed = stackPlaced;
    uint8_t* kept = stackKept;
    if (count > kOnStack) {
        heapPlaced.resize(size_t(count));
        heapKept.assign(size_t(count), 0);
        placed = heapPlaced.data();
        kept = heapKept.data();
    }
    for (int i = 0; i + 2 < indexCount; i += 3) {
        // A triangle with an index out of range is not drawn.
        if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count) continue;
        for (int k = 0; k < 3; ++k) {
            const int index = indices[i + k];
            if (!kept[index]) {
                if (!PlaceVertex(wvp, affine, vp, vertices[index], placed[index].x, placed[index].y))
                    return false;
                kept[index] = 1;
            }
            const double x = placed[index].x, y = placed[index].y;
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

const CombinedTransform& CDrawPictures::Combined(const rs::Device3D& device) {
    bool same = m_combinedValid;
    for (int k = 0; k < 3 && same; ++k)
        same = std::memcmp(&m_transforms[k], &device.GetTransform(rs::TransformKind(k)),
                           sizeof(rs::Matrix4)) == 0;
    if (!same) {
        for (int k = 0; k < 3; ++k) m_transforms[k] = device.GetTransform(rs::TransformKind(k));
        m_combined = Combine(m_transforms);
        m_combinedValid = true;
    }
    return m_combined;
}

void CDrawPictures::AppendHeader(std::vector<uint8_t>& out, const rs::Device3D& device, int count,
                                 int indexCount) {
    DrawHeader header;
    FillHeader(header, device, count, indexCount);
    // Copied onto the end at once, without clearing the room first.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    out.insert(out.end(), bytes, bytes + sizeof header);
}

void CDrawPictures::AppendKey(std::vector<uint8_t>& out, const rs::Device3D& device,
                              const rs::LitVertex* vertices, int count, const uint16_t* indices,
                              int indexCount) {
    const size_t vertexBytes = size_t(count) * sizeof(rs::LitVertex);
    const size_t indexBytes = size_t(indexCount) * sizeof(uint16_t);
    AppendHeader(out, device, count, indexCount);
    const size_t start = out.size();
    out.resize(start + vertexBytes + indexBytes);
    uint8_t* to = out.data() + start;
    std::memcpy(to, vertices, vertexBytes);
    std::memcpy(to + vertexBytes, indices, indexBytes);
}

CDrawPictures::KeyedDraw CDrawPictures::ApplyKey(rs::Device3D& device, const uint8_t* key) {
    DrawHeader h;
    std::memcpy(static_cast<void*>(&h), key, sizeof h);
    device.SetViewport(h.viewport);
    for (int k = 0; k < 3; ++k) device.SetTransform(rs::TransformKind(k), h.transforms[k]);
    device.State() = h.state;
    for (int i = 0; i < rs::Device3D::kMaxStages; ++i) device.Stage(i) = h.stages[i].state;
    return ReadKey(key);
}

CDrawPictures::KeyedDraw CDrawPictures::ReadKey(const uint8_t* key) {
    int count, indexCount;
    std::memcpy(&count, key + offsetof(DrawHeader, count), sizeof count);
    std::memcpy(&indexCount, key + offsetof(DrawHeader, indexCount), sizeof indexCount);
    const size_t vertexBytes = size_t(count) * sizeof(rs::LitVertex);
    return {reinterpret_cast<const rs::LitVertex*>(key + sizeof(DrawHeader)), count,
            reinterpret_cast<const uint16_t*>(key + sizeof(DrawHeader) + vertexBytes), indexCount};
}

void CDrawPictures::SkipTo(size_t next) {
    if (!m_inPhase) return;
    if (m_slots.size() < next) m_slots.resize(next);
    m_next = next;
}

void CDrawPictures::MakeKey(const rs::Device3D& device, const rs::LitVertex* vertices, int count,
                            const uint16_t* indices, int indexCount) {
    m_key.clear();
    AppendKey(m_key, device, vertices, count, indices, indexCount);
}

size_t CDrawPictures::SlotBytes(const Slot& slot) const {
    return (slot.under.capacity() + slot.after.capacity()) * sizeof(uint16_t) +
           slot.changed.capacity() * sizeof(ChangedColumns);
}

void CDrawPictures::Forget(Slot& slot) {
    m_bytes -= SlotBytes(slot);
    slot.valid = false;
    std::vector<uint16_t>().swap(slot.under);
    std::vector<uint16_t>().swap(slot.after);
    std::vector<ChangedColumns>().swap(slot.changed);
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
                        const uint16_t* indices, int indexCount, const uint8_t* madeKey, size_t madeKeySize) {
    rs::Rect area;
    const bool bounded =
        m_inPhase && vertices && indices && count > 0 && indexCount > 0 &&
        !(device.State().zEnable && device.DepthBuffer()) &&
        BoundsThrough(Combined(device), device, vertices, count, indices, indexCount, &area) && !area.Empty();
    if (!bounded) {
        ++m_counts.drawn;
        return device.DrawIndexed(vertices, count, indices, indexCount);
    }
    if (m_next == m_slots.size()) m_slots.emplace_back();
    Slot& slot = m_slots[m_next++];
    // A slot that keeps changing is drawn plainly for a while: when its area
    // has moved, nothing of the draw needs to be kept or compared.
    const bool sameArea = slot.valid && slot.area.left == area.left && slot.area.top == area.top &&
                          slot.area.right == area.right && slot.area.bottom == area.bottom;
    if (!sameArea && slot.misses >= 3 && m_phase < slot.retryAt) {
        ++slot.misses;
        slot.hits = 0;
        ++m_counts.drawn;
        return device.DrawIndexed(vertices, count, indices, indexCount);
    }
    const uint8_t* key = madeKey;
    size_t keySize = madeKeySize;
    if (!key) {
        MakeKey(device, vertices, count, indices, indexCount);
        key = m_key.data();
        keySize = m_key.size();
    }
    rs::Surface& target = *device.RenderTarget();
    const size_t width = size_t(area.Width());
    const size_t rowBytes = width * sizeof(uint16_t);
    const size_t pitch = size_t(target.Pitch());
    const size_t firstByte = size_t(area.top) * pitch + size_t(area.left) * sizeof(uint16_t);
    // Read without the writable access, which would count as a change.
    const uint8_t* const shown = static_cast<const rs::Surface&>(target).Bits() + firstByte;
    auto sameRows = [&](const std::vector<uint16_t>& pixels) {
        const uint16_t* kept = pixels.data();
        for (int y = 0; y < area.Height(); ++y, kept += width)
            if (std::memcmp(shown + size_t(y) * pitch, kept, rowBytes) != 0) return false;
        return true;
    };
    // Row by row onto the end, without clearing the storage first.
    auto copyRows = [&](std::vector<uint16_t>& pixels) {
        pixels.clear();
        pixels.reserve(width * size_t(area.Height()));
        for (int y = 0; y < area.Height(); ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(shown + size_t(y) * pitch);
            pixels.insert(pixels.end(), row, row + width);
        }
    };
    const bool same = sameArea && slot.key.size() == keySize &&
                      std::memcmp(slot.key.data(), key, keySize) == 0 && sameRows(slot.under);
    if (same) {
        slot.misses = 0;
        ++slot.hits;
        if (m_checking && plat::CheckedInARow(slot.hits)) {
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
        // The target holds what was under the draw: only the columns the
        // draw changed are put back (most of a sprite's box it leaves as it
        // was, and some of its rows whole).
        uint8_t* const to = target.Bits() + firstByte;
        const uint16_t* kept = slot.after.data();
        const ChangedColumns* changed = slot.changed.data();
        for (int y = 0; y < area.Height(); ++y, kept += width, ++changed)
            if (changed->end > changed->first)
                std::memcpy(to + size_t(y) * pitch + size_t(changed->first) * sizeof(uint16_t),
                            kept + changed->first, size_t(changed->end - changed->first) * sizeof(uint16_t));
        return slot.drawn;
    }
    ++m_counts.drawn;
    // A draw that changes frame after frame costs two copies for nothing:
    // after a few in a row it is drawn plainly, and tried again now and then.
    if (slot.valid) ++slot.misses;
    slot.hits = 0;
    const size_t bytes = 2 * rowBytes * size_t(area.Height());
    if (slot.misses >= 3 && m_phase < slot.retryAt)
        return device.DrawIndexed(vertices, count, indices, indexCount);
    if (slot.misses >= 3) slot.retryAt = m_phase + 16;
    // The slot's storage is kept for its new pictures (counted whole in the
    // bytes kept) rather than given back and taken again draw after draw.
    m_bytes -= SlotBytes(slot);
    slot.valid = false;
    const size_t pixels = width * size_t(area.Height());
    const size_t rows = size_t(area.Height());
    const size_t room = (std::max(slot.under.capacity(), pixels) + std::max(slot.after.capacity(), pixels)) *
                            sizeof(uint16_t) +
                        std::max(slot.changed.capacity(), rows) * sizeof(ChangedColumns);
    if (m_bytes + room > kMaxBytes) {
        std::vector<uint16_t>().swap(slot.under);
        std::vector<uint16_t>().swap(slot.after);
        std::vector<ChangedColumns>().swap(slot.changed);
        if (m_bytes + bytes + rows * sizeof(ChangedColumns) > kMaxBytes) {
            // No room: drawn plainly for a while, as a slot that keeps
            // changing is, and tried again when pictures may have gone.
            slot.misses = std::max(slot.misses, 3);
            slot.retryAt = m_phase + 16;
            return device.DrawIndexed(vertices, count, indices, indexCount);
        }
    }
    copyRows(slot.under);
    slot.drawn = device.DrawIndexed(vertices, count, indices, indexCount);
    copyRows(slot.after);
    // Where each row's pixels changed, from its first changed pixel to its last.
    slot.changed.resize(rows);
    for (size_t y = 0; y < rows; ++y) {
        const uint16_t* under = slot.under.data() + y * width;
        const uint16_t* after = slot.after.data() + y * width;
        int32_t first = 0, end = int32_t(width);
        while (first < end && under[first] == after[first]) ++first;
        while (end > first && under[end - 1] == after[end - 1]) --end;
        slot.changed[y] = {first, end};
    }
    slot.key.assign(key, key + keySize);
    slot.area = area;
    slot.valid = true;
    m_bytes += SlotBytes(slot);
    return slot.drawn;
}
