// CPetMessageBox ("Pet_Message_Box"): what the pet says when the player talks
// to it, with the player's face on the left and the pet's picture on the
// right. The pet window owns one, fills it and shows it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/base_window.h"

class CAniObject;
class CButton;

inline constexpr const char* PET_MESSAGE_BOX_NAME = "Pet_Message_Box";
inline constexpr uint16_t PET_NO_ANIMATION = 10000;
// The first text's lines (2 of at most 34 bytes) and the second's (3 of at most 30).
inline constexpr size_t PET_FIRST_LINE_LIMIT = 35, PET_FIRST_LINES = 2;
inline constexpr size_t PET_SECOND_LINE_LIMIT = 31, PET_SECOND_LINES = 3;

// The text broken into lines shorter than limit bytes, never inside a
// double-byte character; a single space at a break is left out. At most
// maxLines lines: the rest has no room and is dropped.
std::vector<std::string> BreakPetText(const char* text, size_t limit, size_t maxLines);

class CPetMessageBox : public CBaseWindow {
public:
    CPetMessageBox();
    ~CPetMessageBox() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Draw() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    void SetText(const char* first, const char* second);
    // A new pet picture of the animation (PET_NO_ANIMATION keeps the old one).
    void SetPetImage(uint16_t animation);

    // ---- Read by tests ----
    const std::vector<std::string>& FirstLines() const { return m_first; }
    const std::vector<std::string>& SecondLines() const { return m_second; }
    CAniObject* GetFace() const { return m_face.get(); }
    CAniObject* GetPetImage() const { return m_pet.get(); }
    uint16_t GetPetAnimation() const { return m_petAnimation; }
    CButton* GetCloseButton() const { return m_close; }

private:
    std::unique_ptr<CAniObject> m_face, m_pet;
    CButton* m_close = nullptr;  // a child
    std::vector<std::string> m_first, m_second;
    uint16_t m_petAnimation = PET_NO_ANIMATION;
};
