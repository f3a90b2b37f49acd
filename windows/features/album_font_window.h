// CPetAlbumFontWindow ("Pet_Album_Font_Window"): the album edit window's
// text tool. A one-line text box floats over the picture; the panel sets its
// size, bold, underline, shadow or outline, and its colour with three bars.
// The text is dragged by its blue handle and is never wider than the
// picture; OK hands it to the edit window, which bakes it into the picture.
#pragma once
#include <cstdint>
#include <memory>

#include "core/base_object.h"
#include "ui/base_window.h"

class CAniObject;
class CEditBox;

inline constexpr char ALBUM_FONT_WINDOW_NAME[] = "Pet_Album_Font_Window";
inline constexpr char ALBUM_TEXT_EDITBOX_NAME[] = "ALBUM_TEXT_EDITBOX";

class CPetAlbumFontWindow : public CBaseWindow {
public:
    CPetAlbumFontWindow();
    ~CPetAlbumFontWindow() override;

    bool Create() override;
    bool Release() override;
    // The text box gives up the keyboard with the window.
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // The text may not be wider than the picture.
    void SetPictureWidth(int32_t width) { m_pictureWidth = width; }
    int32_t GetPictureWidth() const { return m_pictureWidth; }
    CEditBox* GetTextBox() const;
    // Draws the text box as it stands (the edit window bakes it) and its
    // caret while it has the focus.
    void DrawTextBox();
    // The box's colour, 0x00BBGGRR.
    uint32_t GetColour() const;
    // One component (0 red, 1 green, 2 blue) from a point on its bar; red
    // and blue both 255 become 254.
    void SetComponentAt(int32_t component, int32_t x);
    int32_t GetTextDrag() const { return m_drag; }
    CBaseWindow* GetControl(const char* name) const;
    // The text's width (the composed text while it is typed into).
    int32_t TextWidth() const;

private:
    void ChooseFont(int index);
    void Toggle(int style);
    int32_t BarAt(int32_t x, int32_t y) const;

    std::unique_ptr<CAniObject> m_bars[3];
    int32_t m_pictureWidth = 0;
    CWeakRef m_textBox;
    int32_t m_drag = 0;
    int32_t m_lastX = 0, m_lastY = 0;
};
