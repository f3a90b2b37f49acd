// The album's decorations: AlbumDecoFrame, one frame of data table 125 drawn
// around a rectangle, and CPetAlbumDecoWindow ("Pet_Album_Deco_Window"), the
// edit window's decoration tool with three tabs: white margins set with two
// sliders, a list of frames, and a list of stamps of data table 126 (a chosen
// stamp is placed on the picture and can be dragged over it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"

class CAniObject;
class CButton;
class CScrollBar;

inline constexpr char ALBUM_DECO_WINDOW_NAME[] = "Pet_Album_Deco_Window";
inline constexpr int ALBUM_FRAME_TABLE = 125, ALBUM_STAMP_TABLE = 126;
// An ornament of this animation is absent.
inline constexpr uint32_t ALBUM_NO_ORNAMENT = 10000;

// Draws an image at a point; the frames draw through it so that tests can
// see where each piece goes.
class IAlbumImageDrawer {
public:
    virtual ~IAlbumImageDrawer() = default;
    virtual void Draw(CAniObject* image, int32_t x, int32_t y) = 0;
    virtual void DrawTiledX(CAniObject* image, int32_t x0, int32_t x1, int32_t y) = 0;
    virtual void DrawTiledXFromRight(CAniObject* image, int32_t x0, int32_t x1, int32_t y) = 0;
    virtual void DrawTiledY(CAniObject* image, int32_t y0, int32_t y1, int32_t x) = 0;
    virtual void DrawTiledYFromBottom(CAniObject* image, int32_t y0, int32_t y1, int32_t x) = 0;
};

struct AlbumDecoFrame {
    enum Piece { kTop, kBottom, kTopLeft, kLeft, kRight, kTopRight, kBottomLeft, kBottomRight, kPieces };
    enum Side { kSideTop, kSideLeft, kSideRight, kSideBottom, kSides };

    AlbumDecoFrame();
    ~AlbumDecoFrame();
    // The row of table 125 (name, animation, motion, then for each side its
    // ornament's animation, motion, direction and minimum thickness).
    bool Load(const class CDataTable& table, int row);

    int32_t GetLeftThickness() const;
    int32_t GetRightThickness() const;
    int32_t GetTopThickness() const;
    int32_t GetBottomThickness() const;
    int32_t GetHorizontalThickness() const { return GetLeftThickness() + GetRightThickness(); }
    int32_t GetVerticalThickness() const { return GetTopThickness() + GetBottomThickness(); }
    // Draws the frame around the rectangle (x, y, w, h), the pieces through
    // drawer (null: onto the screen).
    void DrawAround(int32_t x, int32_t y, int32_t w, int32_t h, IAlbumImageDrawer* drawer = nullptr) const;

    char m_name[32] = {};
    // Each piece's and ornament's size, taken from its image when loaded.
    int32_t m_pieceWidth[kPieces] = {}, m_pieceHeight[kPieces] = {};
    int32_t m_ornamentWidth[kSides] = {}, m_ornamentHeight[kSides] = {};
    bool m_hasOrnament[kSides] = {};
    std::unique_ptr<CAniObject> m_pieces[kPieces];
    std::unique_ptr<CAniObject> m_preview;
    std::unique_ptr<CAniObject> m_ornaments[kSides];
    uint16_t m_minimum[kSides] = {};
};

struct AlbumStamp {
    std::unique_ptr<CAniObject> m_listImage, m_placedImage;
};

class CPetAlbumDecoWindow : public CBaseWindow {
public:
    CPetAlbumDecoWindow();
    ~CPetAlbumDecoWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool Update() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    void LoadFrames();
    void LoadStamps();
    // The page being decorated; the chosen stamp is cleared. pictureX and
    // pictureY: the picture's corner on the screen (where a stamp is placed).
    void SetTarget(int32_t width, int32_t height, uint16_t marginX, uint16_t marginY,
                   const AlbumDecoFrame* frame, int32_t pictureX = 0, int32_t pictureY = 0);
    // Picture size, margins, frame and stamp back to none.
    void ClearPage();
    int32_t GetFrameWidth() const;
    int32_t GetFrameHeight() const;
    void SetTab(int32_t tab);
    // Draws the chosen stamp where it was placed.
    void DrawPlacedStamp();
    // Whether the picture of this size takes no margin (it fills the page).
    static bool FillsPage(int32_t width, int32_t height);
    // The same-blank button enabled or not (a picture that fills the page).
    void EnableSameBlank(bool on);

    // ---- Read by the edit window and tests ----
    int32_t GetTab() const { return m_tab; }
    uint16_t GetMarginX() const { return m_marginX; }
    uint16_t GetMarginY() const { return m_marginY; }
    bool IsSameBlank() const { return m_sameBlank; }
    const AlbumDecoFrame* GetFrame() const { return m_frame; }
    int32_t GetStamp() const { return m_stamp; }
    int32_t GetStampX() const { return m_stampX; }
    int32_t GetStampY() const { return m_stampY; }
    const std::vector<std::unique_ptr<AlbumDecoFrame>>& Frames() const { return m_frames; }
    size_t StampCount() const { return m_stamps.size(); }
    CAniObject* GetPlacedStamp() const;
    CScrollBar* GetScrollBar() const;
    CBaseWindow* GetControl(const char* name) const;
    // The margins' largest values for the page (never below 0).
    int32_t MaxMarginX() const;
    int32_t MaxMarginY() const;
    // A frame of the list (as a row of table 125 gives it).
    void AddFrame(std::unique_ptr<AlbumDecoFrame> frame) { m_frames.push_back(std::move(frame)); }
    void SetMargins(uint16_t x, uint16_t y) {
        m_marginX = x;
        m_marginY = y;
    }

private:
    void PickFrame(int32_t index);
    void PickStamp(int32_t index);
    void ClampMargins();
    void PlaceKnobs();
    int32_t ListPosition() const;
    void StampBounds(int32_t* w, int32_t* h) const;
    void Close();

    int32_t m_tab = 0;
    std::vector<std::unique_ptr<AlbumDecoFrame>> m_frames;
    std::vector<std::unique_ptr<AlbumStamp>> m_stamps;
    std::unique_ptr<CAniObject> m_knobs[2];
    CWeakRef m_scrollBar;
    int32_t m_width = 0, m_height = 0;
    uint16_t m_marginX = 0, m_marginY = 0;
    bool m_sameBlank = false, m_sameBlankEnabled = true;
    const AlbumDecoFrame* m_frame = nullptr;
    int32_t m_stamp = -1;
    int32_t m_pictureX = 0, m_pictureY = 0;
    int32_t m_stampX = 0, m_stampY = 0;  // the placed stamp's point
    int32_t m_drag = 0;
    int32_t m_lastX = 0, m_lastY = 0;
};
