// CPetAlbumEditWindow ("Pet_Album_Edit_Window"): turns one picture, just
// captured from the screen or a stored one, into an album page. The picture
// stands in the middle of an otherwise cleared screen; the text tool (the
// font window) and the decoration tool (the deco window) add text, white
// margins, a frame and stamps. Text and stamps are baked into the picture's
// pixels when confirmed; margins and frame stay apart until the page is
// saved, drawn once without the controls and read back as the album's files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"

class CDib;
class CMessageBox;
class CPetAlbumDecoWindow;
class CPetAlbumFontWindow;
struct AlbumDecoFrame;

inline constexpr char ALBUM_EDIT_WINDOW_NAME[] = "Pet_Album_Edit_Window";
inline constexpr int ALBUM_SAVE_FAILED_ROW = 5551;  // text table 14, a row of our own

// The edit modes.
enum : int32_t {
    ALBUM_EDIT_IDLE = 0,
    ALBUM_EDIT_TEXT = 1,
    ALBUM_EDIT_DECO = 2,
    ALBUM_EDIT_STAMP = 3,
    ALBUM_EDIT_COMMIT_TEXT = 4,
    ALBUM_EDIT_COMMIT_STAMP = 5,
    ALBUM_EDIT_SAVE = 6,
};

class CPetAlbumEditWindow : public CBaseWindow, public IAlbumEditView {
public:
    CPetAlbumEditWindow();
    ~CPetAlbumEditWindow() override;

    bool Create() override;
    bool Release() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // ---- IAlbumEditView ----
    // The rectangle (held on the surface) becomes a new picture.
    void OpenCapturedPicture(const plat::raster::Surface& surface, int32_t x, int32_t y, int32_t width,
                             int32_t height) override;
    bool HasPictureName() override { return !m_name.empty(); }
    bool IsIdle() override { return m_mode == ALBUM_EDIT_IDLE; }

    // A stored picture to edit, saved back under its name and folder. False
    // (nothing changes) for a picture that is not 50-615 x 50-434.
    bool OpenStoredPicture(const CDib& picture, const std::string& folder, const std::string& name);
    void SetMode(int32_t mode);
    int32_t GetMode() const { return m_mode; }
    // The font window's OK: the text is baked on the next Draw.
    void CommitText();
    // The deco window's OK: its margins and frame become the page's, its
    // stamp is baked at once.
    void ApplyDecoration(uint16_t marginX, uint16_t marginY, const AlbumDecoFrame* frame);
    uint32_t GetPageWidth() const;
    uint32_t GetPageHeight() const;
    void DrawBlank();
    void DrawFrame();
    // Reads the page back from the screen and stores it with its thumbnail.
    void SaveAlbumBitmap();

    // ---- Read by tests ----
    int32_t GetPictureWidth() const { return m_width; }
    int32_t GetPictureHeight() const { return m_height; }
    int32_t GetPictureX() const { return m_pictureX; }
    int32_t GetPictureY() const { return m_pictureY; }
    uint16_t GetMarginX() const { return m_marginX; }
    uint16_t GetMarginY() const { return m_marginY; }
    const AlbumDecoFrame* GetFrame() const { return m_frame; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetName() const { return m_name; }
    bool HasPicture() const { return !m_pixels.empty(); }
    const std::vector<uint16_t>& Pixels() const { return m_pixels; }
    CPetAlbumFontWindow* GetFontWindow() const;
    CPetAlbumDecoWindow* GetDecoWindow() const;
    CBaseWindow* GetControl(const char* name) const;
    // The box that tells a page was not saved (null until one was not).
    CMessageBox* GetSaveFailedBox() const;

private:
    void OpenPicture(int32_t width, int32_t height);
    void EnableSave(bool on);
    void DrawPicture();
    // The picture's rectangle of the screen back into the picture.
    void BakePicture();
    bool DecoActive() const;
    void ShowSaveFailed();

    std::vector<uint16_t> m_pixels;
    int32_t m_width = 0, m_height = 0;
    int32_t m_pictureX = 0, m_pictureY = 0;
    uint16_t m_marginX = 0, m_marginY = 0;
    const AlbumDecoFrame* m_frame = nullptr;
    std::string m_title;
    std::string m_folder, m_name;
    int32_t m_mode = ALBUM_EDIT_IDLE;
    CWeakRef m_fontWindow, m_decoWindow, m_saveFailedBox;
};
