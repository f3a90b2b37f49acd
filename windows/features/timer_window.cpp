/*
 * Runs a countdown panel that slides in from above the screen, shows hours and minutes, and slides
 * out again. StartTimer and EndTimer set the name, value and state; Update lowers the value and
 * lets CheckRemaining pick a state from the time left; Draw moves the panel and carries the slide
 * and ending states forward to Finish. Because the slide and the ending advance in Draw, they
 * stand still while drawing is off, and their speed follows the frame rate.
 */
#include "windows/features/timer_window.h"

#include <algorithm>
#include <cstdlib>

#include "anim/ani_object.h"
#include "graphics/display_settings.h"
#include "platform/clock.h"
#include "ui/ui_services.h"
#include "windows/features/feature_parts.h"

namespace {

constexpr int32_t kSlideStep = 8;
constexpr uint32_t kColonPeriodMs = 500;
constexpr uint32_t kZeroFramesToFinish = 30;
constexpr int32_t kTimerDigitGap = 5, kColonGap = 10, kTextGap = 10;

void PlayTimerSound(uint16_t effect) {
    if (IUiSound* sound = GetUiSound()) sound->PlaySoundEffect(effect, -1, -1, 1);
}

std::unique_ptr<CAniObject> MakeTimerImage(uint8_t motion) {
    return MakeWindowImage(TIMER_ANIMATION, motion, 2);
}

int32_t Shake(bool shake) {
    return shake ? std::rand() % 4 : 0;
}

}  // namespace

CTimerWindow::CTimerWindow() {
    CTimerWindow::Create();
}

CTimerWindow::~CTimerWindow() {
    CTimerWindow::Release();
}

bool CTimerWindow::Create() {
    CBaseWindow::Create();
    m_state = kIdle;
    m_hasName = false;
    m_name.clear();
    m_value = 0;
    m_endKind = 0;
    m_zeroCount = 0;
    m_colonPhase = 0;
    m_rising = 0;
    m_phaseTime = plat::timeGetTime();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, TIMER_WINDOW_NAME, TIMER_ANIMATION, false);
    ShowWindowPicture(*this, 0, 2);
    // The panel is drawn by the window itself, shaking or not.
    m_noImageDraw = 1;
    for (int d = 0; d < 10; ++d) m_digits[d] = MakeTimerImage(uint8_t(3 + d));
    m_colon = MakeTimerImage(2);
    SetName(TIMER_WINDOW_NAME);
    SetKindId(0);
    const int32_t height = PanelHeight();
    // The panel starts one height above the top edge and comes to rest one height below it: a
    // picture 40 high goes from -40 to 40, ten draws at kSlideStep 8.
    m_panelY = -height;
    m_finalY = height;
    m_panelX = GetDisplaySettings().screenWidth / 2 - ImageWidth() - 45;
    CBaseWindow::Hide();
    return true;
}

bool CTimerWindow::Release() {
    for (auto& digit : m_digits) digit.reset();
    m_colon.reset();
    m_hasName = false;
    m_name.clear();
    return CBaseWindow::Release();
}

int32_t CTimerWindow::PanelHeight() {
    return ImageHeight();
}

template <class F>
void CTimerWindow::ForEachImage(F f) {
    if (CAniObject* picture = GetAniObject()) f(picture);
    if (m_colon) f(m_colon.get());
    for (auto& digit : m_digits)
        if (digit) f(digit.get());
}

void CTimerWindow::ClearTint() {
    ForEachImage([](CAniObject* image) {
        image->m_colorSwitch = 0;
        image->m_drawColor[1] = uint8_t(image->m_drawColor[1] * 2);
        image->m_drawColor[2] = uint8_t(image->m_drawColor[2] * 2);
    });
}

void CTimerWindow::StartTimer(const char* name, uint32_t value) {
    if (!name) return;
    ClearTint();
    // A fresh start takes the name and slides in from the top; a timer already running keeps its
    // name, position and state and just takes the new value.
    if (!m_hasName || m_state == kIdle) {
        m_state = kSlidingIn;
        m_zeroCount = 0;
        PlayTimerSound(TIMER_START_SOUND);
        m_hasName = true;
        m_name = name;
        m_panelY = -PanelHeight();
        m_value = int32_t(value);
        Show();
    } else if (m_name == name) {
        m_value = int32_t(value);
    } else {
        // Another timer while one runs: its value, under the running name.
        m_value = int32_t(value);
        Show();
    }
}

void CTimerWindow::EndTimer(const char* name, uint32_t kind) {
    // The name must equal the one kept from the fresh start, so an end for another timer changes
    // nothing.
    if (!name || !m_hasName || m_name != name) return;
    m_value = 0;
    m_zeroCount = 0;
    m_state = kEnding;
    // Only the low byte counts. Kinds 1 and 2 play the end sound first, 3 plays the clear sound
    // and calls ClearTint, and 0 goes straight to the slide out.
    switch (uint8_t(kind)) {
        case 0:
            m_endKind = 3;
            break;
        case 1:
        case 2:
            m_endKind = 2;
            break;
        case 3:
            m_endKind = 1;
            break;
        default:
            break;
    }
}

bool CTimerWindow::OnMouseDown(int32_t, int32_t, int32_t, CBaseWindow*) {
    return true;
}

bool CTimerWindow::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    // The weak reference is tested before a member is read, as the window may be gone after the
    // base update.
    if (!self) return true;
    if (m_state >= kSlidingIn && m_value != 0) {
        const uint32_t now = plat::timeGetTime();
        if (now - m_phaseTime > kColonPeriodMs) {
            m_phaseTime = now;
            m_colonPhase ^= 1;
            // The colon flips about twice a second and the value drops on every second flip, when
            // the colon turns visible, hence about one step a second.
            if (m_colonPhase) --m_value;
        }
    }
    CheckRemaining();
    return true;
}

void CTimerWindow::CheckRemaining() {
    // At 0 the state stays as it is, and the panel keeps reading 0:00 until EndTimer or a new
    // value arrives.
    if (m_value == 0) return;
    if (m_value > 0) {
        // A panel still sliding in keeps kSlidingIn: the later states make Draw put it at m_finalY
        // at once.
        if (m_state < kShown) return;
        // Rounded up without adding first: a value near the top of the range must not wrap.
        const int32_t minutes = m_value / 60 + (m_value % 60 != 0 ? 1 : 0);
        // In seconds, 1 to 60 is the last minute, 61 to 300 kUnderFiveMinutes and 301 to 3600
        // kUnderHour: 60 gives 1 minute, 61 already gives 2.
        if (minutes < 2) {
            m_state = kLastMinute;
            ForEachImage([](CAniObject* image) {
                image->m_colorSwitch = 1;
                image->m_drawColor[1] = uint8_t(image->m_drawColor[1] / 2);
                image->m_drawColor[2] = uint8_t(image->m_drawColor[2] / 2);
            });
        } else if (minutes < 6) {
            m_state = kUnderFiveMinutes;
        } else if (minutes < 61) {
            m_state = kUnderHour;
        }
        return;
    }
    if (m_state == kIdle || m_state == kEnding || m_state == kFinished) {
        m_value = 0;
        return;
    }
    if (++m_zeroCount > kZeroFramesToFinish) m_state = kFinished;
    m_value = 1;
}

void CTimerWindow::ShownTime(int32_t value, bool ending, int32_t* hours, int32_t* minutes) {
    // A value the server sent past the positive range (until the count turns
    // it to 1) reads 0:00: a negative one would pick digits before the first.
    value = std::max(value, 0);
    *hours = value / 3600;
    *minutes = (value / 60) % 60 + (value % 60 != 0 ? 1 : 0);
    // 3599 seconds gives 59 + 1 = 60 minutes, which is carried over and reads 1:00.
    if (*minutes == 60) {
        *minutes = 0;
        ++*hours;
    }
    if (ending) *minutes = 0;
}

void CTimerWindow::DrawTime(bool shake) {
    CAniObject* background = GetAniObject();
    if (!background) return;
    int32_t hours = 0, minutes = 0;
    ShownTime(m_value, m_state == kEnding, &hours, &minutes);
    background->SetScreenPosition(m_panelX + Shake(shake), m_panelY + Shake(shake), 0);
    background->Draw();
    int32_t x = m_panelX + background->GetWidth() + kTextGap;
    // x advances by the plain width, even when nothing is drawn, so the minutes hold their place
    // while the colon is dark and shake offsets do not add up from digit to digit.
    auto put = [&](CAniObject* image, bool draw, int32_t gap) {
        if (!image) return;
        if (draw) {
            image->SetScreenPosition(x + Shake(shake), m_panelY + Shake(shake), 0);
            image->Draw();
        }
        x += image->GetWidth() + gap;
    };
    const int32_t tens = (hours / 10) % 10;
    if (tens != 0) put(m_digits[tens].get(), true, kTimerDigitGap);
    put(m_digits[hours % 10].get(), true, kTimerDigitGap);
    put(m_colon.get(), m_colonPhase != 0, kColonGap);
    put(m_digits[(minutes / 10) % 10].get(), true, kTimerDigitGap);
    put(m_digits[minutes % 10].get(), true, 0);
}

void CTimerWindow::Finish() {
    m_state = kIdle;
    m_endKind = 0;
    m_value = 0;
    m_colonPhase = 0;
    m_phaseTime = plat::timeGetTime();
    m_rising = 0;
    m_panelY = -PanelHeight();
    m_hasName = false;
    m_name.clear();
    Hide();
}

bool CTimerWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    switch (m_state) {
        case kIdle:
            return true;
        case kSlidingIn:
            m_panelY += kSlideStep;
            if (m_panelY >= m_finalY) {
                m_panelY = m_finalY;
                m_state = kShown;
            }
            DrawTime(false);
            return true;
        case kShown:
        case kUnderHour:
        case kUnderFiveMinutes:
            m_panelY = m_finalY;
            DrawTime(false);
            // Back to kShown after each draw; the next Update sorts the time left anew.
            m_state = kShown;
            return true;
        case kLastMinute: {
            m_panelY = m_finalY;
            CAniObject* background = GetAniObject();
            if (background) {
                // Component 0 falls by 5 a frame until it is under 127, then climbs until it is
                // above 245, so it turns before leaving the range of a byte.
                if (background->m_drawColor[0] < 127) m_rising = 1;
                if (background->m_drawColor[0] > 245) m_rising = 0;
                const int step = m_rising ? 5 : -5;
                // In the last minute the panel reads 0:01 or 0:00, so digits 0 and 1 are the ones
                // in sight.
                for (CAniObject* image : {background, m_colon.get(), m_digits[0].get(), m_digits[1].get()})
                    if (image) image->m_drawColor[0] = uint8_t(image->m_drawColor[0] + step);
            }
            DrawTime(true);
            return true;
        }
        case kEnding:
            // The two sound branches last one frame: they zero m_endKind, and the next draw falls
            // to the slide below.
            if (m_endKind == 2) {
                PlayTimerSound(TIMER_END_SOUND);
                DrawTime(false);
                m_endKind = 0;
            } else if (m_endKind == 1) {
                PlayTimerSound(TIMER_END_CLEAR_SOUND);
                ClearTint();
                DrawTime(false);
                m_endKind = 0;
            } else {
                m_panelY -= kSlideStep;
                DrawTime(false);
                if (m_panelY <= -PanelHeight()) {
                    m_panelY = -PanelHeight();
                    m_state = kFinished;
                }
            }
            return true;
        case kFinishing:
            m_state = kFinished;
            return true;
        default:
            Finish();
            return true;
    }
}
