#pragma once
// What the browser tests share: the engine started once per binary (before the Qt application
// object, sandbox off only as root, a fake camera), one simulator, a kit window that hosts the
// browsers and records the messages it gets, and waits with a hard limit.
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/Window.h"
#include "support/SimFixture.h"

namespace web {
class Browser;
}

namespace testsupport {
class XvfbFixture;
}

namespace webtest {

// The private X server with openbox of a binary run with WEBTEST_OPENBOX=1, else null.
testsupport::XvfbFixture* XServer();

// The binary's simulator (HTTP only) and its addresses.
testsupport::SimFixture& Sim();
// "http://127.0.0.1:PORT" + path (the exam site) and "http://localhost:PORT" + path (another
// origin of the same server).
std::string Site(const std::string& path);
std::string OtherSite(const std::string& path);
// The folder of this binary's engine profile and settings.
std::string WorkDir();

// Runs the event loop until condition() holds or limit passes; returns condition().
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Runs the event loop for a while (for "nothing happens" checks).
void Spin(std::chrono::milliseconds time);
// Script result as JSON text ("" when none came within the limit).
std::string Eval(web::Browser& browser, const std::string& script);

struct PostedMessage {
  unsigned id;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

// A top-level kit window with a widget of 800×600, shown; browsers become its children.
class HostWindow : public kit::Window {
 public:
  HostWindow();
  ~HostWindow() override;
  std::intptr_t HandleMessage(kit::Message& msg) override;
  std::vector<PostedMessage> messages;
  std::function<void(const PostedMessage&)> onMessage;
  size_t Count(unsigned id, std::uintptr_t wParam) const;
};

// Sends a key press and release to the browser's input widget.
void PressKey(web::Browser& browser, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks at x, y (view pixels) with button.
void Click(web::Browser& browser, int x, int y, Qt::MouseButton button = Qt::LeftButton);
// Centre of element id of content.html (view pixels).
bool CenterOf(web::Browser& browser, const std::string& id, int* x, int* y);

}  // namespace webtest
