// Pictures of the triangles one phase of the frame draws, kept from one frame
// to the next. The pixels a draw leaves depend only on the pixels under it and
// on what the device is given: vertices, indices, render and stage states,
// transforms, viewport, target and the textures' pixels (known by a texture's
// address and version). The n-th draw of a phase is compared with the n-th of
// the last one; when all of that is the same, the pixels it left then are put
// back instead of rasterising the triangles again. The windows, which draw the
// same frame after frame, are drawn through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/device3d.h"

// The world, view and projection transforms as one matrix.
struct CombinedTransform {
    double m[4][4];
};

class CDrawPictures {
public:
    CDrawPictures();

    // Draws through the device, or puts back what the same draw left the last
    // time. Returns what the device's DrawIndexed returns.
    // key: the draw's key (AppendKey) when the caller has made it already.
    int Draw(plat::raster::Device3D& device, const plat::raster::LitVertex* vertices, int count,
             const uint16_t* indices, int indexCount, const uint8_t* key = nullptr, size_t keySize = 0);

    // Off, no phase begins (CPicturePhase): every draw goes to the device.
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    // Draws are numbered from the start of a phase.
    void BeginPhase();
    void EndPhase();
    bool InPhase() const { return m_inPhase; }

    // Checking: a draw whose picture is kept is rasterised anyway and the
    // result compared with the picture; a difference ends the program with a
    // report. On in the test builds, for the draws put back in a row that
    // plat::CheckedInARow picks (platform/checking.h).
    void SetChecking(bool on) { m_checking = on; }
    bool IsChecking() const { return m_checking; }

    struct Counts {
        uint64_t pasted = 0;   // pictures put back
        uint64_t drawn = 0;    // draws rasterised (a change, or nothing kept)
        uint64_t checked = 0;  // pictures compared with a real draw
    };
    const Counts& GetCounts() const { return m_counts; }
    // The bytes of the pictures kept.
    size_t Bytes() const { return m_bytes; }

    // At most this many bytes of pictures are kept; a draw that would go over
    // is drawn without one.
    static constexpr size_t kMaxBytes = size_t(6) << 20;

    // A rectangle of the target that holds every pixel the draw can change (the
    // triangles' extent with a margin, inside the viewport and the target), or
    // false when the draw cannot be bounded: no target, a vertex behind the eye
    // or a position that is not a finite number. An empty rectangle: nothing
    // can be drawn.
    // The key of a draw: every input of its pixels but the pixels under it
    // (the device's state, each texture by address and version, the vertices
    // and the indices), appended to out.
    static void AppendKey(std::vector<uint8_t>& out, const plat::raster::Device3D& device,
                          const plat::raster::LitVertex* vertices, int count, const uint16_t* indices,
                          int indexCount);
    // The key's first part, without the vertices and indices that follow it.
    static void AppendHeader(std::vector<uint8_t>& out, const plat::raster::Device3D& device, int count,
                             int indexCount);
    // Sets the device's states, transforms and viewport from a key (not its
    // target) and gives back the draw the key holds.
    struct KeyedDraw {
        const plat::raster::LitVertex* vertices;
        int count;
        const uint16_t* indices;
        int indexCount;
    };
    static KeyedDraw ApplyKey(plat::raster::Device3D& device, const uint8_t* key);
    static KeyedDraw ReadKey(const uint8_t* key);
    // The number the next draw of the phase takes; SkipTo moves it on as
    // draws left out would have (their pictures stay kept).
    size_t Next() const { return m_next; }
    void SkipTo(size_t next);

    static bool DrawBounds(const plat::raster::Device3D& device, const plat::raster::LitVertex* vertices,
                           int count, const uint16_t* indices, int indexCount, plat::raster::Rect* out);

private:
    // The columns [first, end) of one row of a slot's area where the draw
    // left other pixels than were under it (none when first == end).
    struct ChangedColumns {
        int32_t first, end;
    };
    struct Slot {
        std::vector<uint8_t> key;
        plat::raster::Rect area;
        std::vector<uint16_t> under, after;
        std::vector<ChangedColumns> changed;  // one for each row of the area
        int drawn = 0;
        bool valid = false;
        int misses = 0;        // draws in a row that did not match
        uint32_t hits = 0;     // draws in a row put back from it
        uint32_t retryAt = 0;  // a slot that keeps changing is left alone until this phase
    };

    static bool BoundsThrough(const CombinedTransform& wvp, const plat::raster::Device3D& device,
                              const plat::raster::LitVertex* vertices, int count, const uint16_t* indices,
                              int indexCount, plat::raster::Rect* out);
    // The device's transforms made one, kept while they stay the same.
    const CombinedTransform& Combined(const plat::raster::Device3D& device);
    void MakeKey(const plat::raster::Device3D& device, const plat::raster::LitVertex* vertices, int count,
                 const uint16_t* indices, int indexCount);
    size_t SlotBytes(const Slot& slot) const;
    void Forget(Slot& slot);

    std::vector<Slot> m_slots;
    plat::raster::Matrix4 m_transforms[3];
    CombinedTransform m_combined;
    bool m_combinedValid = false;
    std::vector<uint8_t> m_key;  // the current draw's, built here to keep its storage
    size_t m_next = 0;
    size_t m_bytes = 0;
    uint32_t m_phase = 0;
    bool m_inPhase = false;
    bool m_enabled = true;
    bool m_checking = false;
    Counts m_counts;
};
