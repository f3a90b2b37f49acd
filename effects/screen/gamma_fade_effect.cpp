/*
 * Fades the screen between the picture and a colour, by gamma ramps or by a software tint. Start
 * sets the target colour, captures the display's current state and notes the time; each Update
 * then blends the two by elapsed time and writes the result, until the fade is finished. All
 * display access goes through IFadeDisplay. The display made here reports no gamma control, so
 * with it a fade runs only if the primary surface has a software tint.
 */
#include "effects/screen/gamma_fade_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/direct_draw.h"
#include "graphics/pixel_ops.h"
#include "graphics/surface_resource.h"
#include "platform/clock.h"

namespace {

// Looks the primary surface up on each call rather than keeping it. While there is none, queries
// answer false and writes do nothing.
class CProgramFadeDisplay : public IFadeDisplay {
public:
    bool HasPrimary() override { return Primary() != nullptr; }
    // The program's display offers no gamma ramps.
    bool HasGammaControl() override { return false; }
    bool IsSoftwareTint() override { return Primary() && Primary()->HasSoftwareTint(); }
    void ReadGammaRamp(uint16_t ramp[RAMP_SIZE]) override { std::fill(ramp, ramp + RAMP_SIZE, uint16_t(0)); }
    void SetGammaRamp(const uint16_t ramp[RAMP_SIZE]) override {
        if (CSurfaceResource* primary = Primary()) primary->SetGammaRamp(ramp);
    }
    void ReadTint(uint8_t tint[4]) override {
        CSurfaceResource* primary = Primary();
        if (!primary) return;
        tint[0] = primary->TintRed();
        tint[1] = primary->TintGreen();
        tint[2] = primary->TintBlue();
        tint[3] = primary->TintAlpha();
    }
    void SetTint(const uint8_t tint[4]) override {
        if (CSurfaceResource* primary = Primary()) primary->SetScreenTint(tint[0], tint[1], tint[2], tint[3]);
    }
    void SetBrightnessLevel(float percent) override {
        if (CSurfaceResource* primary = Primary()) primary->SetBrightnessLevel(percent);
    }
    // The outer bytes swap places: 0x00112233 becomes 0x00332211 before the conversion to the
    // surface's pixel kind.
    void FillPrimary(uint32_t colour) override {
        CSurfaceResource* primary = Primary();
        if (!primary) return;
        // 0x00BBGGRR to 0x00RRGGBB, then to the surface's own layout.
        const uint32_t rgb = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
        primary->FillSurface(ColorToPixel(rgb, g_pDirectDraw->GetPixelKind()), nullptr);
    }

private:
    static CSurfaceResource* Primary() {
        return g_pDirectDraw ? g_pDirectDraw->GetPrimarySurface() : nullptr;
    }
};

// The clamp comes before the narrowing cast, which would otherwise wrap: 65536 would become 0.
uint16_t RoundRamp(double value) {
    return uint16_t(std::clamp(std::lround(value), 0L, 65535L));
}

uint8_t RoundTint(double value) {
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

IFadeDisplay& ProgramFadeDisplay() {
    static CProgramFadeDisplay display;
    return display;
}

// The display is held, not owned, so one passed in must outlive the effect; null selects the
// program's display.
CGammaFadeEffect::CGammaFadeEffect(IFadeDisplay* display)
    : m_pDisplay(display ? display : &ProgramFadeDisplay()) {}

bool CGammaFadeEffect::Create() {
    m_kind = SCREEN_EFFECT_GAMMA_FADE;
    m_colour = 0;
    return true;
}

bool CGammaFadeEffect::Start(uint8_t direction, const uint8_t colour[4], uint32_t durationMs) {
    m_direction = direction;
    // Red goes in the lowest byte, the order FillPrimary expects: red 0x10, green 0x20, blue 0x30
    // and a fourth byte of 0 give 0x00302010.
    m_colour = uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16 |
               uint32_t(colour[3]) << 24;
    m_duration = durationMs;
    m_running = 1;
    m_finished = 0;
    m_startTime = plat::timeGetTime();
    // Without a surface, or below without any means of fading, the fade counts as finished at
    // once, so a caller waiting for its end is not held up.
    if (!m_pDisplay->HasPrimary()) {
        m_finished = 1;
        return true;
    }
    const bool software = m_pDisplay->IsSoftwareTint();
    if (!software && !m_pDisplay->HasGammaControl()) {
        m_finished = 1;  // nothing to fade
        return true;
    }
    // The target must be set before Capture, which computes the ramp differences against it.
    SetTarget(colour[0], colour[1], colour[2]);
    Capture();
    // SetTarget leaves the fourth tint byte alone; 255 makes the colour cover the picture fully at
    // the colour's end of the fade.
    if (software) m_targetTint[3] = 255;
    if (direction == 1) {
        // A fade from the colour shows the colour from its first frame.
        if (software)
            m_pDisplay->SetTint(m_targetTint);
        else
            m_pDisplay->SetGammaRamp(m_targetRamp);
    }
    return true;
}

void CGammaFadeEffect::SetTarget(uint8_t red, uint8_t green, uint8_t blue) {
    if (m_pDisplay->IsSoftwareTint()) {
        m_targetTint[0] = red;
        m_targetTint[1] = green;
        m_targetTint[2] = blue;
        return;
    }
    // Each channel gets a flat ramp, so every input level shows the same colour. A channel value
    // of 128 fills its 256 entries with 32640.
    const uint8_t channel[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        std::fill_n(m_targetRamp + c * IFadeDisplay::RAMP_ENTRIES, IFadeDisplay::RAMP_ENTRIES,
                    uint16_t(channel[c] * 255));
}

void CGammaFadeEffect::Capture() {
    if (m_pDisplay->IsSoftwareTint()) {
        m_pDisplay->ReadTint(m_capturedTint);
        return;
    }
    if (!m_pDisplay->HasGammaControl()) return;
    m_pDisplay->ReadGammaRamp(m_capturedRamp);
    for (int i = 0; i < IFadeDisplay::RAMP_ENTRIES; ++i)
        for (int c = 0; c < 3; ++c) {
            // The ramps are stored channel by channel, the differences entry by entry. Green of
            // entry 2 is at 256 + 2 = 258 in a ramp and at 2 * 3 + 1 = 7 in m_delta; Update must
            // use the same two indexes.
            const int at = c * IFadeDisplay::RAMP_ENTRIES + i;
            m_delta[i * 3 + c] = int32_t(m_capturedRamp[at]) - int32_t(m_targetRamp[at]);
        }
}

bool CGammaFadeEffect::Update() {
    if (m_running != 1 || m_finished != 0) return true;
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps to 0
    // during a fade.
    const uint32_t elapsed = plat::timeGetTime() - m_startTime;
    // A duration of 0 is caught before the division and completes the fade on its first update.
    double t = m_duration == 0 ? 1.0 : double(float(elapsed) / float(m_duration));
    if (t >= 1.0) t = 1.0;
    // s is the share of the captured state: it rises from 0 to 1 when fading back to the picture
    // and falls from 1 to 0 when fading to the colour.
    const double s = m_direction == 1 ? t : 1.0 - t;
    if (!m_pDisplay->IsSoftwareTint()) {
        uint16_t ramp[IFadeDisplay::RAMP_SIZE];
        for (int i = 0; i < IFadeDisplay::RAMP_ENTRIES; ++i)
            for (int c = 0; c < 3; ++c) {
                const int at = c * IFadeDisplay::RAMP_ENTRIES + i;
                ramp[at] = RoundRamp(m_delta[i * 3 + c] * s + m_targetRamp[at]);
            }
        m_pDisplay->SetGammaRamp(ramp);
        m_pDisplay->SetBrightnessLevel(float(t * 100.0));
        if (t == 1.0) {
            if (m_direction == 0) m_pDisplay->FillPrimary(m_colour);
            m_finished = 1;
        }
        return true;
    }
    // The tint keeps the fade's colour and only its cover ramps: a colour
    // ramped up from black with it would grey the picture half way.
    uint8_t tint[4] = {m_targetTint[0], m_targetTint[1], m_targetTint[2], 0};
    // With a captured cover of 0 and a target of 255, a quarter of the way back to the picture
    // gives -255 * 0.25 + 255 = 191.25, rounded to 191.
    tint[3] = RoundTint((double(m_capturedTint[3]) - double(m_targetTint[3])) * s + m_targetTint[3]);
    m_pDisplay->SetTint(tint);
    m_pDisplay->SetBrightnessLevel(float(t * 100.0));
    if (t == 1.0) m_finished = 1;
    return true;
}

void CGammaFadeEffect::Reset() {
    m_running = 0;
    // Marked finished as well as stopped, so a later Update returns early and does not write over
    // the cleared tint.
    m_finished = 1;
    if (!m_pDisplay->HasPrimary()) return;
    if (m_pDisplay->IsSoftwareTint()) {
        const uint8_t clear[4] = {};
        m_pDisplay->SetTint(clear);
    }
    m_pDisplay->SetBrightnessLevel(100.0f);
}
