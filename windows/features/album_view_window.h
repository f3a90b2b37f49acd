// CPetAlbumViewWindow ("Pet_Album_View_Window"): the pet album's browser.
// It owns the album's picture store and shows one stored picture of one
// album folder at a time, with a current/total counter, buttons to page
// through the pictures, copy, edit and delete the current one, and a list
// that switches to another album folder. Everything it reads and writes is
// a local file; nothing goes to the server.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"

namespace plat::raster {
class Surface;
}
class CAlbumStore;
class CAniObject;
class CButton;
class CDib;
class CMessageBox;

inline constexpr char ALBUM_VIEW_WINDOW_NAME[] = "Pet_Album_View_Window";
inline constexpr char ALBUM_WARNING_BOX_NAME[] = "Album_Warning_Message";
inline constexpr uint32_t ALBUM_DELETE_BOX_KIND = 30;
// A folder holds at most this many pictures: a copy beyond it is refused.
inline constexpr int32_t ALBUM_MAX_PICTURES = 1000;
// The picture area inside the window.
inline constexpr int32_t ALBUM_VIEW_AREA_X = 68, ALBUM_VIEW_AREA_Y = 82;

// A stored picture's file as a 16-bit picture of the pixel kind; null when
// the bytes are no picture.
std::unique_ptr<CDib> LoadAlbumPicture(const uint8_t* bytes, size_t size, int32_t pixelKind);
// Copies the picture centred into the 615 x 434 area whose corner is given,
// only what lies inside the area and the surface, the colour key left out.
void DrawAlbumPicture(const CDib& picture, plat::raster::Surface& target, int32_t areaLeft, int32_t areaTop);

class CPetAlbumViewWindow : public CBaseWindow, public IAlbumView {
public:
    CPetAlbumViewWindow();
    ~CPetAlbumViewWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // Makes the folder the current album and lists its pictures; false (an
    // empty album) when the store does not know the folder.
    bool OpenAlbum(const std::string& folder);
    int32_t GetPictureCount() override;
    // True when the index changed.
    bool StepPicture(int32_t step);
    // Reads the current picture; a picture that fails to read or verify is
    // not tried again until the album or the index changes.
    void LoadCurrentPicture();
    bool DeleteCurrentPicture();
    void UpdateNavButtons();
    void DrawPageCounter();
    void DrawAlbumList();
    void LoadStore();
    void SaveAlbumLists();

    // ---- Read by tests ----
    CAlbumStore* GetStore() const { return m_store.get(); }
    const std::string& GetAlbum() const { return m_album; }
    const std::vector<std::string>& GetPictureNames() const { return m_names; }
    int32_t GetIndex() const { return m_index; }
    const CDib* GetPicture() const { return m_picture.get(); }
    bool IsListOpen() const { return m_listOpen; }
    const std::vector<std::string>& GetListFolders() const { return m_listFolders; }
    // List row i as drawn: the server and the character by text table 14 row 687.
    std::string ListRowText(size_t i) const;
    int32_t GetHighlighted() const { return m_highlighted; }
    float GetListOffset() const { return m_listOffset; }
    CMessageBox* GetDeleteBox() const;
    CBaseWindow* GetControl(const char* name) const;
    // The counter as drawn: "current/total".
    std::string CounterText() const;

private:
    void AskDelete();
    void CopyCurrentPicture();
    void EditCurrentPicture();
    void OpenAlbumList();
    void CloseAlbumList(bool open);
    void FollowListMouse();
    void DrawNumber(int32_t value, int32_t x, bool rightAligned);
    void DrawPicture();
    void DropPicture();
    void ShowWarning();

    std::unique_ptr<CAlbumStore> m_store;
    std::string m_album;
    std::vector<std::string> m_names;
    int32_t m_index = 0;
    // The picture the delete question asks about: paging on while it is
    // open does not change what OK deletes.
    std::string m_deleteAlbum, m_deleteName;
    std::unique_ptr<CDib> m_picture;
    bool m_pictureFailed = false;
    std::unique_ptr<CAniObject> m_digits[10];
    std::unique_ptr<CAniObject> m_slash;
    CWeakRef m_deleteBox;

    bool m_listOpen = false;
    std::vector<std::string> m_listFolders;
    int32_t m_listInitial = 0, m_highlighted = 0, m_ownIndex = 0;
    int32_t m_anchorX = 0, m_anchorY = 0;
    float m_listOffset = 0.0f;
};
