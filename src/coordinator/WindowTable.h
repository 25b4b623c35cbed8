#pragma once
// The window table: one policy row per window id, read by the coordinator's OpenWindow. The
// window itself is made by the maker registered for the id in the WindowFactory (the program's
// wiring registers the real classes, tests register stand-ins); the row says where it goes and
// what a request does while the member already holds a live window.
//
// Adding a window: its id in ui/WindowIds.h, one row in WindowTable.cpp, its maker in
// ProgramWiring::RegisterWindows, its messages in its own header and in MessageList.h.
#include <cstdint>
#include <span>

#include "platform/kit/Message.h"

struct CoordinatorServices;

enum class ParentRule {
  Coordinator,          // the coordinator
  ExamBrowserElseNone,  // the exam browser if it lives, else no parent
  ExamBrowserElseCoordinator,
  FaceCollectElseCoordinator,
  CameraListElseFaceCollectElseCoordinator,
};

enum class LiveRule {
  Keep,     // the live window stays; nothing is made
  Reshow,   // post liveMessage to the live window (it shows itself again); nothing is made
  Forward,  // post liveMessage with the request's record to the live window; nothing is made
  Update,   // the row's onLive hook tells the live window what changed; nothing is made
  Replace,  // a new window is made and takes the member; the old object is deleted
};

struct WindowRow {
  int id = 0;
  int slot = 0;  // the member; ids that share a member share a slot
  ParentRule parent = ParentRule::Coordinator;
  LiveRule live = LiveRule::Keep;    // for WM_OPEN_WINDOW
  LiveRule reopen = LiveRule::Keep;  // for WM_REOPEN_WINDOW
  unsigned liveMessage = 0;          // Reshow and Forward
  // Update: called with the live window's handle and the request (GUI thread).
  void (*onLive)(CoordinatorServices& services, std::uint64_t live, const kit::Message& request) = nullptr;
  bool modal = false;                // run modally after creation, deleted by the coordinator after it
  bool keyed = false;                // one window per key of the request record (verify map, lock B)
  bool serialised = false;           // creation under lock C
  int companion = 0;                 // made right after this one, with this one as its parent
  bool startSequence = false;        // the run cannot go on without it: no maker ends the run
  const char* failureLog = nullptr;  // written to the coordinator's log when the maker fails
};

namespace windowtable {
// The row of that id, or null for an id outside the table.
const WindowRow* Find(int id);
std::span<const WindowRow> Rows();
}  // namespace windowtable
