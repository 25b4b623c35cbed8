#pragma once
// Plain records that the browser layer hands to its handlers and takes from its callers. No Qt
// type appears here, so the browser client and the exam window stay free of Qt WebEngine.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace web {

// A rectangle in pixels: left, top, right, bottom (right and bottom exclusive).
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The frame a page-API call came from. There is no render process of ours, so "the frame that
// made the call" is what the layer knows: the main frame (its channel) or a sub-frame (its
// request's initiator).
struct Frame {
  bool isMain = false;
  std::string url;     // main frame: its address; sub-frame: its origin (all the engine tells)
  std::string origin;  // "scheme://host[:port]"
};

// One argument of a process message as the page sent it.
struct ProcessValue {
  bool isString = false;
  std::string text;  // UTF-8 (only for strings)
};

// Window dispositions of a pop-up, with the values the client's rules use.
enum class WindowDisposition : int {
  NewForegroundTab = 3,
  NewBackgroundTab = 4,
  NewPopup = 5,
  NewWindow = 6,
};

// Key event flags (modifiers) and event types.
enum : unsigned { EVENTFLAG_SHIFT_DOWN = 1u << 1, EVENTFLAG_CONTROL_DOWN = 1u << 2, EVENTFLAG_ALT_DOWN = 1u << 3 };
enum class KeyEventType { RawKeyDown, KeyUp };
// Virtual key codes the layer reports (the platform's values).
enum : int {
  VK_BACK = 0x08,
  VK_LEFT = 0x25,
  VK_RIGHT = 0x27,
  VK_F1 = 0x70,
  VK_F5 = 0x74,
  VK_F10 = 0x79,
  VK_F12 = 0x7B,
  VK_BROWSER_BACK = 0xA6,
  VK_BROWSER_FORWARD = 0xA7,
};

// A key event before the page sees it. The mouse's back and forward buttons are reported as the
// keys VK_BROWSER_BACK / VK_BROWSER_FORWARD.
struct KeyEvent {
  KeyEventType type = KeyEventType::RawKeyDown;
  int windowsKeyCode = 0;  // virtual key ('A'..'Z' for letters, upper case)
  unsigned modifiers = 0;  // EVENTFLAG_*
  bool focusOnEditableField = false;
  std::set<int> keysDown;  // virtual keys held at this moment (this one included)
  bool IsKeyDown(int vk) const { return keysDown.count(vk) != 0; }
};

// Context-menu type flags of the click and command ids of the menu items.
enum : int {
  CM_TYPEFLAG_PAGE = 1,
  CM_TYPEFLAG_FRAME = 2,
  CM_TYPEFLAG_LINK = 4,
  CM_TYPEFLAG_MEDIA = 8,
  CM_TYPEFLAG_SELECTION = 16,
  CM_TYPEFLAG_EDITABLE = 32,
};
enum : int {
  MENU_ID_BACK = 100,
  MENU_ID_FORWARD = 101,
  MENU_ID_RELOAD = 103,
  MENU_ID_UNDO = 110,
  MENU_ID_REDO = 111,
  MENU_ID_CUT = 112,
  MENU_ID_COPY = 113,
  MENU_ID_PASTE = 114,
  MENU_ID_DELETE = 115,
  MENU_ID_SELECT_ALL = 116,
  MENU_ID_COPY_IMAGE = 120,
  MENU_ID_USER_FIRST = 26500,
};
enum class MediaType { None, Image, Video, Audio, Canvas, File, Plugin };

struct ContextMenuParams {
  int typeFlags = CM_TYPEFLAG_PAGE;
  int x = 0, y = 0;  // in the browser's view
  std::string linkUrl;
  std::string selectionText;  // UTF-8
  MediaType mediaType = MediaType::None;
  std::string sourceUrl;  // of the media
};

struct ContextMenuItem {
  int commandId = 0;
  std::wstring label;
  bool enabled = true;
};
// The menu the layer shows; handlers may relabel, clear or add items.
struct ContextMenuModel {
  std::vector<ContextMenuItem> items;
  void Clear() { items.clear(); }
  bool SetLabel(int commandId, const std::wstring& label) {
    for (ContextMenuItem& i : items)
      if (i.commandId == commandId) {
        i.label = label;
        return true;
      }
    return false;
  }
  void AddItem(int commandId, const std::wstring& label) { items.push_back({commandId, label, true}); }
};

// A download as the engine reports it.
struct DownloadRecord {
  unsigned id = 0;
  std::string url;
  std::string fullPath;  // where the file is written (directory + file name)
  std::string mimeType;
  int64_t receivedBytes = 0;
  int64_t totalBytes = -1;  // -1 unknown
  bool isInProgress = false;
  bool isComplete = false;  // finished and whole
  bool isCanceled = false;
  bool isInterrupted = false;
  // 0..100, or -1 when the size is unknown and the download is not complete.
  int PercentComplete() const {
    if (isComplete) return 100;
    if (totalBytes <= 0) return -1;
    return static_cast<int>(receivedBytes * 100 / totalBytes);
  }
};

// A cookie of the browser's store.
struct Cookie {
  std::string name, value;
  std::string domain;  // ".example.com" for domain cookies, the host for host-only ones
  std::string path;
  bool secure = false;
  bool httpOnly = false;
  bool hasExpires = false;
  int64_t expires = 0;  // seconds since 1970 (when hasExpires)
};

// Permissions a page may ask for.
enum class PermissionKind { MediaAudioCapture, MediaVideoCapture, MediaAudioVideoCapture, DesktopCapture, Other };

}  // namespace web
